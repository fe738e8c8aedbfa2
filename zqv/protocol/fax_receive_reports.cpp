#include "zqv/protocol/fax_receive_reports.h"

#include <charconv>
#include <vector>

namespace zqv {
namespace {

// The rest of the line after the last occurrence of report in text.
std::optional<std::string_view> LastReport(std::string_view text, std::string_view report) {
  const std::size_t at = text.rfind(report);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + report.size());
  return rest.substr(0, rest.find_first_of("\r\n"));
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<int> Number(std::string_view text) {
  text = Trim(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Comma-separated numbers, as many as read; stops at the first that does not.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> values;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const auto value = Number(text.substr(0, comma));
    if (!value) break;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

}  // namespace

int FaxSession::Pixels() const {
  switch (width) {
    case 0:
      return 1728;
    case 1:
      return 2048;
    case 2:
      return 2432;
    case 3:
      return 1216;
    case 4:
      return 864;
    default:
      return 0;
  }
}

std::optional<FaxSession> SessionReport(std::string_view text, std::string_view word) {
  const auto report = LastReport(text, word);
  if (!report) return std::nullopt;
  const std::vector<int> values = Numbers(*report);
  if (values.size() < 5) return std::nullopt;
  return FaxSession{values[0], values[1], values[2], values[3], values[4]};
}

std::optional<std::string> RemoteIdReport(std::string_view text, std::string_view callerWord,
                                          std::string_view calledWord) {
  for (const std::string_view name : {callerWord, calledWord}) {
    const auto report = LastReport(text, name);
    if (!report) continue;
    std::string_view id = Trim(*report);
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
    return std::string(Trim(id));
  }
  return std::nullopt;
}

std::optional<int> PageStatusReport(std::string_view text, std::string_view word) {
  const auto report = LastReport(text, word);
  if (!report) return std::nullopt;
  const std::vector<int> values = Numbers(*report);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::optional<int> PostPageReport(std::string_view text) {
  const auto report = LastReport(text, "+FET:");
  if (!report) return std::nullopt;
  const std::vector<int> values = Numbers(*report);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::optional<int> BitOrderReport(std::string_view text, std::string_view word) {
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (line.starts_with(word)) line.remove_prefix(word.size());
    if (const auto value = Number(line); value && !Trim(line).empty()) return value;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace zqv
