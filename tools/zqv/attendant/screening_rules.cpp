#include "tools/zqv/attendant/screening_rules.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace zqv::cli {
namespace {

constexpr std::array<std::pair<CallAction, const char*>, 6> kActionNames = {{
    {CallAction::Ring, "ring"},
    {CallAction::Ignore, "ignore"},
    {CallAction::HangUp, "hangup"},
    {CallAction::Message, "message"},
    {CallAction::Voicemail, "voicemail"},
    {CallAction::Gate, "gate"},
}};

// A number as people write it, compared as the caller ID sends it.
std::string Compact(const std::string& number) {
  std::string digits;
  for (const char c : number) {
    if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.') digits += c;
  }
  return digits;
}

}  // namespace

const char* ActionName(CallAction action) {
  for (const auto& [value, name] : kActionNames) {
    if (value == action) return name;
  }
  return "?";
}

std::optional<CallAction> ParseAction(const std::string& name) {
  for (const auto& [value, text] : kActionNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

CallerPattern::CallerPattern(const std::string& text) : text_(text) {
  if (text.size() >= 2 && text.front() == '/' && text.back() == '/') {
    try {
      regex_.emplace(text.substr(1, text.size() - 2), std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      throw std::invalid_argument("'" + text + "' is not a regular expression: " + e.what());
    }
    return;
  }
  digits_ = Compact(text);
  if (!digits_.empty() && digits_.back() == '*') {
    prefix_ = true;
    digits_.pop_back();
  }
  if (digits_.empty()) throw std::invalid_argument("'" + text + "' names no number");
}

bool CallerPattern::Matches(const Caller& caller) const {
  if (regex_) {
    return std::regex_search(caller.number, *regex_) ||
           (!caller.name.empty() && std::regex_search(caller.name, *regex_));
  }
  const std::string number = Compact(caller.number);
  return prefix_ ? number.starts_with(digits_) : number == digits_;
}

Decision Decide(const ScreeningRules& rules, const Caller& caller, bool seenBefore) {
  for (const CallerPattern& p : rules.allow) {
    if (p.Matches(caller)) return {"allow " + p.Text(), rules.allowed};
  }
  for (const CallerPattern& p : rules.block) {
    if (p.Matches(caller)) return {"block " + p.Text(), rules.blocked};
  }
  if (caller.number == "P") return {"withheld", rules.withheld};
  if (caller.number == "O" || caller.number.empty()) return {"unavailable", rules.withheld};
  if (rules.greylist && !seenBefore) return {"greylist", rules.unseen};
  return {"default", rules.otherwise};
}

}  // namespace zqv::cli
