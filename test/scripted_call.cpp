#include "test/scripted_call.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "test/test.h"
#include "ui_test.h"

namespace {
constexpr int kLimitMs = 60000;
}

TScriptedCall::TScriptedCall(TForm1& form, QString pngPath)
    : form_(form), pngPath_(std::move(pngPath)), watch_(form) {
  const Ui::TForm1& ui = form_.Controls();
  steps_ = {ui.OpenButton, ui.DialButton,    ui.DTMFButton,
            ui.PlayButton, ui.FaxDialButton, ui.HangUpButton};
  if (ui.Edit2->text().isEmpty()) ui.Edit2->setText("5551234");
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, [this] {
    Finish(1, "step " + QString::number(step_ + 1) + " did not complete in time");
  });
  connect(&watch_, &TCompletionWatch::Completed, this, [this] {
    // A step is done when the form is back in its ready state with the port open.
    if (form_.Controls().DialButton->isEnabled()) {
      QTimer::singleShot(0, this, &TScriptedCall::StepDone);
    } else if (form_.Controls().OpenButton->isEnabled()) {
      Finish(1, "the port closed at step " + QString::number(step_ + 1));
    }
  });
}

void TScriptedCall::Start() {
  limit_.start(kLimitMs);
  QTimer::singleShot(0, this, &TScriptedCall::Next);
}

void TScriptedCall::Next() {
  steps_[step_]->click();
}

void TScriptedCall::StepDone() {
  if (++step_ < steps_.size()) {
    Next();
  } else {
    Finish(0, {});
  }
}

void TScriptedCall::Finish(int code, const QString& why) {
  limit_.stop();
  if (!why.isEmpty()) std::fprintf(stderr, "scripted call: %s\n", qPrintable(why));
  if (!form_.grab().save(pngPath_, "PNG")) {
    std::fprintf(stderr, "scripted call: cannot write %s\n", qPrintable(pngPath_));
    code = 1;
  }
  QApplication::exit(code);
}
