#pragma once

#include <QObject>

#include "zqv/zqv.h"

class TForm1;

// Counts the completions that the form has handled, for drivers that wait on them (the
// scripted call and the tests). It wraps ZQV1's OnComplete and gives it back when it goes.
class TCompletionWatch : public QObject {
  Q_OBJECT

 public:
  explicit TCompletionWatch(TForm1& form);
  ~TCompletionWatch() override;

  int Count() const { return count_; }

 signals:
  // After the form's own ZQV1Complete has returned.
  void Completed();

 private:
  TForm1& form_;
  zqv::TNotifyEvent formHandler_;
  int count_ = 0;
};
