#include "test/focus_return.h"

#include <QWidget>

void TFocusReturn::Apply(QWidget& parking, const std::vector<std::pair<QWidget*, bool>>& states) {
  QWidget* const focus = parking.window()->focusWidget();
  for (const auto& [control, enabled] : states) {
    if (enabled) control->setEnabled(true);
  }
  for (const auto& [control, enabled] : states) {
    if (enabled) continue;
    if (control == focus) {
      back_ = control;
      parking.setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(false);
  }
  if (back_ != nullptr && back_->isEnabled()) {
    if (parking.window()->focusWidget() == &parking) back_->setFocus(Qt::OtherFocusReason);
    back_ = nullptr;
  }
}
