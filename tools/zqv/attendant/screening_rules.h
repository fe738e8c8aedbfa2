#pragma once

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tools/zqv/call_naming.h"

namespace zqv::cli {

// What the attendant does with a call.
enum class CallAction {
  Ring,       // not answered: the household phone takes it
  Ignore,     // not answered, and logged as screened out
  HangUp,     // answered, listened to for a fax's calling tone, hung up
  Message,    // answered, the refusal message played, hung up
  Voicemail,  // answered, greeted and recorded
  Gate        // answered, the prompt played; a 1 leads to the voicemail, nothing else hangs up
};

// "ring", "ignore", "hangup", "message", "voicemail", "gate".
const char* ActionName(CallAction action);
std::optional<CallAction> ParseAction(const std::string& name);

// One list entry: "5551234" (the number, blanks - ( ) . left out), "555*" (a prefix) or
// "/REGEX/" (an ECMAScript expression searched in the number and in the name).
class CallerPattern {
 public:
  // std::invalid_argument with the reason for an empty entry or a bad expression.
  explicit CallerPattern(const std::string& text);
  bool Matches(const Caller& caller) const;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string digits_;  // exact or prefix, written as the caller ID sends numbers
  bool prefix_ = false;
  std::optional<std::regex> regex_;
};

struct ScreeningRules {
  std::vector<CallerPattern> allow;
  std::vector<CallerPattern> block;
  CallAction allowed = CallAction::Ring;
  CallAction blocked = CallAction::HangUp;
  CallAction withheld = CallAction::Gate;  // withheld, unavailable or no number at all
  bool greylist = true;                    // numbers the log has not seen before
  CallAction unseen = CallAction::Gate;
  CallAction otherwise = CallAction::Voicemail;
};

struct Decision {
  std::string rule;  // "allow 5551234", "block /SALES/", "withheld", "greylist", "default", ...
  CallAction action = CallAction::Voicemail;
};

// Tried in order: the allow list, the block list, a withheld or missing number, the greylist
// (`seenBefore` tells whether the log holds the number), then the default.
Decision Decide(const ScreeningRules& rules, const Caller& caller, bool seenBefore);

}  // namespace zqv::cli
