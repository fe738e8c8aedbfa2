#include "zqv/protocol/vsm_listing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace zqv {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::int32_t> ToNumber(std::string_view text) {
  text = Trim(text);
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < 0) return std::nullopt;
  return value;
}

// Splits at commas (or the semicolons some makers use) outside quotes and parentheses.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  bool quoted = false;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')' && depth > 0) {
      --depth;
    } else if (!quoted && depth == 0 && (c == ',' || c == ';')) {
      fields.push_back(Trim(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  fields.push_back(Trim(line.substr(start)));
  return fields;
}

// "(7200,8000,11025)", "(7200-11025)" or a bare "8000".
std::vector<VsmRate> Rates(std::string_view field) {
  if (!field.empty() && field.front() == '(') field.remove_prefix(1);
  if (!field.empty() && field.back() == ')') field.remove_suffix(1);
  std::vector<VsmRate> rates;
  while (true) {
    const std::size_t comma = field.find(',');
    const std::string_view item = field.substr(0, comma);
    const std::size_t dash = item.find('-');
    const auto low = ToNumber(item.substr(0, dash));
    const auto high = dash == std::string_view::npos ? low : ToNumber(item.substr(dash + 1));
    if (low && high && *low <= *high) rates.push_back({*low, *high});
    if (comma == std::string_view::npos) break;
    field.remove_prefix(comma + 1);
  }
  return rates;
}

std::optional<VsmEntry> ParseLine(std::string_view line) {
  line = Trim(line);
  constexpr std::string_view prefix = "+VSM:";
  if (line.size() >= prefix.size() &&
      std::equal(prefix.begin(), prefix.end(), line.begin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
      })) {
    line = Trim(line.substr(prefix.size()));
  }
  if (line.empty() || !std::isdigit(static_cast<unsigned char>(line.front()))) return std::nullopt;
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 3) return std::nullopt;
  const auto number = ToNumber(fields[0]);
  if (!number) return std::nullopt;
  VsmEntry entry;
  entry.number = *number;
  std::string_view name = fields[1];
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = Trim(name.substr(1, name.size() - 2));
  }
  if (name.empty()) return std::nullopt;
  entry.name = std::string(name);
  // After the name: either the rates alone, or bits per sample, timing marks, rates, ...
  const std::size_t rest = fields.size() - 2;
  if (rest == 1) {
    entry.rates = Rates(fields[2]);
  } else {
    entry.bitsPerSample = ToNumber(fields[2]).value_or(0);
    entry.rates = Rates(fields[rest == 2 ? 3 : 4]);
  }
  return entry;
}

}  // namespace

bool VsmEntry::HasRate(std::int32_t rate) const {
  return std::any_of(rates.begin(), rates.end(),
                     [rate](const VsmRate& r) { return r.low <= rate && rate <= r.high; });
}

std::vector<VsmEntry> ParseVsmListing(std::string_view text) {
  std::vector<VsmEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (auto entry = ParseLine(text.substr(0, end))) entries.push_back(std::move(*entry));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace zqv
