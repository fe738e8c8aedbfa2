#include "test/scripted_call.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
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
  if (finished_) return;
  finished_ = true;
  limit_.stop();
  if (!why.isEmpty()) std::fprintf(stderr, "scripted call: %s\n", qPrintable(why));
  // With a window manager the picture takes in the frame and caption from the screen; the
  // form itself is drawn afresh over it, since the screen may not show its last paint yet.
  QPixmap picture = form_.grab();
  const QRect frame = form_.frameGeometry();
  if (frame != form_.geometry() && form_.screen() != nullptr) {
    QPixmap framed =
        form_.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!framed.isNull()) {
      QPainter painter(&framed);
      painter.drawPixmap(form_.geometry().topLeft() - frame.topLeft(), picture);
      painter.end();
      picture = framed;
    }
  }
  if (!picture.save(pngPath_, "PNG")) {
    std::fprintf(stderr, "scripted call: cannot write %s\n", qPrintable(pngPath_));
    code = 1;
  }
  QApplication::exit(code);
}
