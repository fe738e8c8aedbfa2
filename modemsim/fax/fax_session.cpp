#include "modemsim/fax/fax_session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {
namespace {

constexpr std::size_t kFields = 8;
using Fields = std::array<int, kFields>;

// Fields as the text gives them; -1 where it gives none. Class 2.0 may write values in hex.
std::array<int, kFields> Parse(std::string_view text) {
  std::array<int, kFields> fields;
  fields.fill(-1);
  std::size_t field = 0;
  std::string value;
  const auto take = [&] {
    if (field < kFields && !value.empty())
      fields[field] = static_cast<int>(std::strtol(value.c_str(), nullptr, 16));
    value.clear();
    ++field;
  };
  for (const char c : text) {
    if (c == ',') {
      take();
    } else if (c != ' ' && c != '=') {
      value += c;
    }
  }
  take();
  return fields;
}

Fields Filled(std::string_view text, std::string_view base) {
  Fields fields = Parse(text);
  const Fields fallback = Parse(base);
  for (std::size_t i = 0; i < kFields; ++i) {
    if (fields[i] < 0) fields[i] = std::max(fallback[i], 0);
  }
  return fields;
}

std::string Text(const Fields& fields) {
  std::string text;
  for (std::size_t i = 0; i < kFields; ++i) {
    char value[16];
    std::snprintf(value, sizeof value, "%X", static_cast<unsigned>(fields[i]));
    text += (i == 0 ? "" : ",") + std::string(value);
  }
  return text;
}

}  // namespace

FaxWords WordsOf(bool class2) {
  if (class2) return {"+FCON", "+FCSI:", "+FDIS:", "+FDCS:", "+FTSI:", "+FPTS:", "+FHNG:"};
  return {"+FCO", "+FCI:", "+FIS:", "+FCS:", "+FTI:", "+FPS:", "+FHS:"};
}

std::string ClassHangup(bool class2, int status) {
  if (!class2) return FaxHangup(status);
  return "\r\n+FHNG:" + std::to_string(status) + "\r\n" + kOk;
}

std::string FillFaxParameters(std::string_view text, std::string_view base) {
  return Text(Filled(text, base));
}

std::string SettleFaxSession(std::string_view offer, std::string_view receiver) {
  const Fields a = Filled(offer, kFaxCapabilities);
  const Fields b = Filled(receiver, kFaxCapabilities);
  Fields settled;
  for (std::size_t i = 0; i + 1 < kFields; ++i) settled[i] = std::min(a[i], b[i]);
  settled[kFields - 1] = b[kFields - 1];
  return Text(settled);
}

int FaxSessionBytesPerSecond(std::string_view session) {
  // Codes above 5 are the V.34 rates, 2400 bit/s apart as well, up to 33600 bit/s.
  const int code = std::min(Filled(session, kFaxCapabilities)[1], 13);
  return 2400 * (code + 1) / 8;
}

}  // namespace zqv::sim
