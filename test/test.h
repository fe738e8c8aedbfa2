#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "test/focus_return.h"
#include "test/host_pump.h"
#include "zqv/zqv.h"

class TFaxableFiles;

namespace Ui {
class TForm1;
}

// The dialog "TZQV component test program": its buttons call ZQV1, its memo shows every modem
// response. Everything runs on the thread that made it, which is also ZQV1's host thread.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The controls of the stored layout (OpenButton, Memo1, Edit1 ... as the layout names them).
  const Ui::TForm1& Controls() const { return *ui_; }
  zqv::TZQV& ZQV1() { return *ZQV1_; }
  // Sets the voice-set box, which the next open asks for.
  void ChooseDialect(zqv::TDialect dialect);

  // The handlers the layout names.
  void OpenButtonClick();
  void ZQV1Response();
  void HangUpButtonClick();
  void ZQV1Complete();
  void CloseButtonClick();
  void PlayButtonClick();
  void DialButtonClick();
  void DTMFButtonClick();
  void StopButtonClick();
  void FaxDialButtonClick();

 private:
  void LoadZQV1();
  void ConnectButtons();
  void UpdateButtons();
  void AddMemoLine(const QString& line);
  void CaretToEnd();
  void ReportFailure();
  // Why the open that just failed did, in words for the user; empty when nothing is known.
  QString OpenFailure() const;
  // Runs a handler the way the application runs one: an error that escapes it is shown.
  void Guarded(const std::function<void()>& handler);

  std::unique_ptr<Ui::TForm1> ui_;
  std::unique_ptr<zqv::TZQV> ZQV1_;
  std::unique_ptr<TFaxableFiles> faxFiles_;  // the fax dial's pages, until they are sent
  THostPump pump_;
  TFocusReturn focus_;
  bool heardSinceOpen_ = false;  // the modem has sent something since Open port
};
