#include "modemsim/calls/caller_id.h"

namespace zqv::sim {

std::string CallerIdLines(const CallerId& id) {
  if (id.form == CallerIdForm::None) return {};
  const char* equals = id.form == CallerIdForm::Spaced ? " = " : "=";
  std::string lines;
  const auto add = [&](const char* tag, const std::string& value) {
    if (!value.empty()) lines += std::string(tag) + equals + value + "\r\n";
  };
  add("DATE", id.date);
  add("TIME", id.time);
  add("NMBR", id.number);
  add("NAME", id.name);
  return lines.empty() ? lines : "\r\n" + lines;
}

}  // namespace zqv::sim
