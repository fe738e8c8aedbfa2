#pragma once

#include <utility>
#include <vector>

class QWidget;

// Sets controls' enabled states without losing the user's place: a focused control that goes
// grey hands the focus to `parking` (not to the next one in the tab chain, a field whose text
// would be selected and typed over), and gets it back once it is enabled again, unless the
// user has moved the focus meanwhile.
class TFocusReturn {
 public:
  void Apply(QWidget& parking, const std::vector<std::pair<QWidget*, bool>>& states);

 private:
  QWidget* back_ = nullptr;  // one of the controls, not owned
};
