#include "zqv/protocol/t30/actions.h"

namespace zqv::t30 {

bool IsCommand(const TAction& action) {
  return !std::holds_alternative<TStartTimer>(action) &&
         !std::holds_alternative<TStopTimer>(action) &&
         !std::holds_alternative<TKeepPage>(action) && !std::holds_alternative<THangUp>(action);
}

}  // namespace zqv::t30
