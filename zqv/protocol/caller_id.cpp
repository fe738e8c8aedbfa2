#include "zqv/protocol/caller_id.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zqv {
namespace {

constexpr char kDle = 0x10;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex pairs, blanks between them allowed; nullopt for anything else or an odd digit count.
std::optional<std::string> FromHex(std::string_view text) {
  std::string bytes;
  int high = -1;
  for (const char c : text) {
    if (IsBlank(c)) continue;
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

// The parameter types of an MDMF message.
constexpr std::uint8_t kDateTime = 0x01;
constexpr std::uint8_t kNumber = 0x02;
constexpr std::uint8_t kNumberAbsent = 0x04;
constexpr std::uint8_t kName = 0x07;
constexpr std::uint8_t kNameAbsent = 0x08;

void TakeDateTime(std::string_view value, CallerId& id) {
  if (value.size() < 8) return;
  id.date = std::string(value.substr(0, 4));
  id.time = std::string(value.substr(4, 4));
}

// The SDMF or MDMF message, or why it cannot be read.
std::optional<CallerId> ReadPacket(std::string_view bytes, std::string& why) {
  if (bytes.size() < 3) {
    why = "it is cut short";
    return std::nullopt;
  }
  const auto type = static_cast<std::uint8_t>(bytes[0]);
  const std::size_t length = static_cast<std::uint8_t>(bytes[1]);
  if (bytes.size() < 2 + length + 1) {
    why = "it is cut short";
    return std::nullopt;
  }
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 2 + length + 1; ++i) sum += static_cast<std::uint8_t>(bytes[i]);
  if (sum != 0) {  // the checksum makes the whole message add up to 0
    why = "its checksum does not hold";
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(2, length);
  CallerId id;
  if (type == 0x04) {
    // SDMF: MMDDHHMM, then the number or a lone 'O' or 'P'.
    if (body.size() < 8) {
      why = "it is cut short";
      return std::nullopt;
    }
    TakeDateTime(body, id);
    id.number = std::string(body.substr(8));
    return id;
  }
  if (type != 0x80) {
    why = "it is no caller-ID message (type " + std::to_string(type) + ")";
    return std::nullopt;
  }
  std::size_t at = 0;
  while (at + 2 <= body.size()) {
    const auto parameter = static_cast<std::uint8_t>(body[at]);
    const std::size_t size = static_cast<std::uint8_t>(body[at + 1]);
    if (at + 2 + size > body.size()) break;
    const std::string_view value = body.substr(at + 2, size);
    switch (parameter) {
      case kDateTime:
        TakeDateTime(value, id);
        break;
      case kNumber:
      case kNumberAbsent:
        id.number = std::string(value);
        break;
      case kName:
      case kNameAbsent:
        id.name = std::string(value);
        break;
      default:
        break;  // a parameter of no interest here
    }
    at += 2 + size;
  }
  if (at != body.size()) {
    why = "a parameter runs past its end";
    return std::nullopt;
  }
  return id;
}

// The number a DTMF report gives: the digits after A; after D (or B) a reason code.
std::optional<std::string> DtmfNumber(char start, const std::string& digits) {
  if (start == 'A') {
    if (digits.empty()) return std::nullopt;
    return digits;
  }
  if ((start == 'D' && digits == "1") || (start == 'B' && digits == "10")) return "P";
  if ((start == 'D' && (digits == "2" || digits == "3")) || (start == 'B' && digits == "00"))
    return "O";
  return std::nullopt;
}

// One "TAG=value" line; true when it was a caller-ID tag.
bool TakeLine(std::string_view line, CallerId& id) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view tag = Trim(line.substr(0, equals));
  const std::string value(Trim(line.substr(equals + 1)));
  if (tag == "DATE") {
    id.date = value;
  } else if (tag == "TIME") {
    id.time = value;
  } else if (tag == "NMBR") {
    id.number = value;
  } else if (tag == "NAME") {
    id.name = value;
  } else if (tag == "MESG") {
    std::string hex;
    for (const char c : value) {
      if (!IsBlank(c)) hex.push_back(c);
    }
    id.message = hex;
    const auto bytes = FromHex(value);
    if (!bytes) {
      id.problem = "the caller-ID packet is not hex";
      return true;
    }
    std::string why;
    const auto packet = ReadPacket(*bytes, why);
    if (!packet) {
      id.problem = "the caller-ID packet was not read: " + why;
      return true;
    }
    id.problem.clear();
    // The packet's values fill what the lines did not give.
    if (id.date.empty()) id.date = packet->date;
    if (id.time.empty()) id.time = packet->time;
    if (id.number.empty()) id.number = packet->number;
    if (id.name.empty()) id.name = packet->name;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<CallerId> ParseCallerIdPacket(std::string_view bytes) {
  std::string why;
  return ReadPacket(bytes, why);
}

std::optional<CallerId> ParseDtmfCallerId(std::string_view codes) {
  std::optional<CallerId> found;
  std::optional<char> start;
  std::string digits;
  for (const char c : codes) {
    if (c == 'A' || c == 'B' || c == 'D') {
      start = c;  // a report starts (again)
      digits.clear();
    } else if (start && (c == '#' || c == 'C')) {
      if (const auto number = DtmfNumber(*start, digits)) {
        found.emplace();
        found->number = *number;
      }
      start.reset();
    } else if (start && c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c != '/' && c != '~') {
      start.reset();  // another code between: not a caller-ID report (markers aside)
    }
  }
  return found;
}

std::optional<CallerId> ParseCallerId(std::string_view text) {
  CallerId id;
  bool found = false;
  std::string line;
  const auto endLine = [&] {
    if (TakeLine(line, id)) found = true;
    line.clear();
  };
  std::string codes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kDle) {
      // DLE X and DLE . frame a report; any DLE code ends a line as CR would.
      endLine();
      if (++i < text.size()) codes.push_back(text[i]);
    } else if (c == '\r' || c == '\n') {
      endLine();
    } else {
      line.push_back(c);
    }
  }
  endLine();
  if (const auto dtmf = ParseDtmfCallerId(codes)) {
    if (id.number.empty()) id.number = dtmf->number;
    found = true;
  }
  if (!found) return std::nullopt;
  return id;
}

}  // namespace zqv
