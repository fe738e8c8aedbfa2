#include "zqv/protocol/comm_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace zqv {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> Number(std::string_view s) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

constexpr std::array<std::uint32_t, 19> kBauds = {50,    75,    110,    134,    150,   200,  300,
                                                  600,   1200,  1800,   2400,   4800,  9600, 19200,
                                                  38400, 57600, 115200, 230400, 460800};

constexpr std::uint32_t kLargestShortCode = 96;

std::optional<std::uint32_t> Baud(std::string_view s, bool allowShortCodes) {
  const auto n = Number(s);
  if (!n) return std::nullopt;
  if (allowShortCodes) {
    // The old two-digit codes: 11 is 110, 15 is 150, 30 is 300 ... 96 is 9600, 19 is 19200.
    switch (*n) {
      case 11:
        return 110;
      case 15:
        return 150;
      case 30:
        return 300;
      case 60:
        return 600;
      case 12:
        return 1200;
      case 24:
        return 2400;
      case 48:
        return 4800;
      case 96:
        return 9600;
      case 19:
        return 19200;
      default:
        break;
    }
  }
  // Rates up to the largest two-digit code must be the table's (50 or 75), so that a rate
  // written as a number reads back as itself; a larger rate goes to the device as it is.
  if (*n <= kLargestShortCode && std::find(kBauds.begin(), kBauds.end(), *n) == kBauds.end()) {
    return std::nullopt;
  }
  return n;
}

std::optional<char> Parity(std::string_view s) {
  if (s.size() != 1) return std::nullopt;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  if (c == 'n' || c == 'e' || c == 'o' || c == 'm' || c == 's') return c;
  return std::nullopt;
}

std::optional<std::uint8_t> DataBits(std::string_view s) {
  const auto n = Number(s);
  if (!n || *n < 5 || *n > 8) return std::nullopt;
  return static_cast<std::uint8_t>(*n);
}

std::optional<std::uint8_t> StopBits(std::string_view s) {
  if (s == "1") return 1;
  if (s == "1.5" || s == "2") return 2;
  return std::nullopt;
}

std::vector<std::string_view> Split(std::string_view text, auto isSeparator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<TCommSettings> ParseKeyed(std::string_view text, TCommSettings settings) {
  auto words = Split(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  bool any = false;
  for (std::string_view word : words) {
    if (word.empty()) continue;
    const auto eq = word.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string key(word.substr(0, eq));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string_view value = word.substr(eq + 1);
    if (key == "baud") {
      const auto b = Baud(value, false);
      if (!b) return std::nullopt;
      settings.Baud = *b;
    } else if (key == "parity") {
      const auto p = Parity(value);
      if (!p) return std::nullopt;
      settings.Parity = *p;
    } else if (key == "data") {
      const auto d = DataBits(value);
      if (!d) return std::nullopt;
      settings.DataBits = *d;
    } else if (key == "stop") {
      const auto s = StopBits(value);
      if (!s) return std::nullopt;
      settings.StopBits = *s;
    } else {
      return std::nullopt;
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return settings;
}

std::optional<TCommSettings> ParseCommas(std::string_view text, TCommSettings settings) {
  auto fields = Split(text, [](char c) { return c == ','; });
  if (fields.size() > 4) return std::nullopt;
  for (auto& field : fields) field = Trim(field);
  const auto baud = Baud(fields[0], true);
  if (!baud) return std::nullopt;
  settings.Baud = *baud;
  if (fields.size() > 1) {
    const auto p = Parity(fields[1]);
    if (!p) return std::nullopt;
    settings.Parity = *p;
  }
  if (fields.size() > 2) {
    const auto d = DataBits(fields[2]);
    if (!d) return std::nullopt;
    settings.DataBits = *d;
  }
  if (fields.size() > 3) {
    const auto s = StopBits(fields[3]);
    if (!s) return std::nullopt;
    settings.StopBits = *s;
  }
  return settings;
}

}  // namespace

std::optional<TCommSettings> ParseCommSettings(std::string_view text,
                                               const TCommSettings& current) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text.find('=') != std::string_view::npos) return ParseKeyed(text, current);
  return ParseCommas(text, current);
}

}  // namespace zqv
