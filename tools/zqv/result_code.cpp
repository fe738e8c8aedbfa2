#include "tools/zqv/result_code.h"

#include <array>
#include <string_view>

#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

bool EndsACall(std::string_view line) {
  constexpr std::array<std::string_view, 7> kCodes = {
      "BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR", "DELAYED"};
  for (const std::string_view code : kCodes) {
    if (line == code) return true;
  }
  return line.starts_with("+FHS:") || line.starts_with("+FHNG:");
}

}  // namespace

std::optional<std::string> CallEndingCode(const std::string& responses) {
  std::optional<std::string> code;
  std::size_t start = 0;
  while (start <= responses.size()) {
    std::size_t end = responses.find_first_of("\r\n", start);
    if (end == std::string::npos) end = responses.size();
    const std::string_view line(responses.data() + start, end - start);
    if (EndsACall(line)) code = zqv::PrintableText(std::string(line));
    start = end + 1;
  }
  return code;
}

}  // namespace zqv::cli
