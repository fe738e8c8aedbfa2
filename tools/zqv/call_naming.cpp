#include "tools/zqv/call_naming.h"

#include <time.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "zqv/tool_support.h"

namespace zqv::cli {

std::string CallerText(const std::string& number) {
  if (number.empty()) return "unknown";
  if (number == "P") return "withheld";
  if (number == "O") return "unavailable";
  return zqv::PrintableText(number);
}

std::string NumberInFileName(const std::string& number) {
  if (number.empty() || number == "P" || number == "O") return CallerText(number);
  // Only what is safe in a file name: a number's digits and '+'; a caller sends what it likes.
  std::string part = number.substr(0, kMostNumberInFileName);
  for (char& c : part) {
    if ((c < '0' || c > '9') && c != '+') c = '_';
  }
  return part;
}

std::string MessagePath(const std::string& dir, const std::string& number,
                        const std::string& extension) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Only this thread formats times, so the shared result of std::localtime is safe here.
  const std::tm local = *std::localtime(&now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::filesystem::path base =
      std::filesystem::path(dir) / (std::string(stamp) + "-" + NumberInFileName(number));
  return base.string() + extension;
}

std::string CallLine(int call, const Caller& caller, const std::string& outcome) {
  std::string line = "call " + std::to_string(call) + ": " + CallerText(caller.number);
  if (!caller.name.empty() && caller.name != "P" && caller.name != "O") {
    line += " \"" + zqv::PrintableText(caller.name) + "\"";
  }
  if (!caller.time.empty()) line += " at " + zqv::PrintableText(caller.time);
  return line + ": " + outcome;
}

}  // namespace zqv::cli
