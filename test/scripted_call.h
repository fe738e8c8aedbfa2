#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "test/completion_watch.h"

class QPushButton;
class TForm1;

// Test-only driver for screenshots: clicks the form through a whole call (open, dial, wait for
// DTMF, play, send a fax, hang up), each button once the form is ready again, then saves the
// form as a PNG and ends the application (exit code 0, or 1 when a step failed or took too
// long).
class TScriptedCall : public QObject {
 public:
  TScriptedCall(TForm1& form, QString pngPath);

  // Starts once the event loop runs.
  void Start();

 private:
  void Next();
  void StepDone();
  void Finish(int code, const QString& why);

  TForm1& form_;
  QString pngPath_;
  TCompletionWatch watch_;
  std::vector<QPushButton*> steps_;
  std::size_t step_ = 0;
  bool finished_ = false;
  QTimer limit_;
};
