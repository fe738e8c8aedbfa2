#include "modemsim/calls/caller_id.h"

#include <cstdint>
#include <cstdio>

namespace zqv::sim {
namespace {

constexpr char kDle = 0x10;

bool Withheld(const std::string& value) {
  return value == "P" || value == "O";
}

std::string FormattedLines(const CallerId& id) {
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

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
    hex += pair;
  }
  return hex;
}

// The digits as the exchange sends them: A, the number, #; a withheld number as D1 # (the
// caller restricted it) or D3 # (unavailable).
std::string DtmfCodes(const CallerId& id) {
  if (id.number.empty()) return {};
  const std::string digits = id.number == "P"   ? "D1#"
                             : id.number == "O" ? "D3#"
                                                : "A" + id.number + "#";
  std::string codes;
  for (const char c : digits) codes += std::string{kDle, c};
  return codes;
}

}  // namespace

std::string CallerIdPacket(const CallerId& id, bool badChecksum) {
  std::string body;
  const auto add = [&](std::uint8_t parameter, const std::string& value) {
    body += static_cast<char>(parameter);
    body += static_cast<char>(value.size());
    body += value;
  };
  if (id.date.size() == 4 && id.time.size() == 4) add(0x01, id.date + id.time);
  if (!id.number.empty()) add(Withheld(id.number) ? 0x04 : 0x02, id.number);
  if (!id.name.empty()) add(Withheld(id.name) ? 0x08 : 0x07, id.name);
  std::string packet{static_cast<char>(0x80), static_cast<char>(body.size())};
  packet += body;
  std::uint8_t sum = 0;
  for (const char c : packet) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  std::uint8_t check = static_cast<std::uint8_t>(0x100 - sum);
  if (badChecksum) ++check;
  packet += static_cast<char>(check);
  return packet;
}

std::string CallerIdReport(const CallerId& id, bool badChecksum) {
  switch (id.form) {
    case CallerIdForm::None:
      return {};
    case CallerIdForm::Compact:
    case CallerIdForm::Spaced:
      return FormattedLines(id);
    case CallerIdForm::Packet:
      if (id.date.empty() && id.time.empty() && id.number.empty() && id.name.empty()) return {};
      return "\r\nMESG=" + Hex(CallerIdPacket(id, badChecksum)) + "\r\n";
    case CallerIdForm::Dtmf:
      return DtmfCodes(id);
  }
  return {};
}

}  // namespace zqv::sim
