#include "tools/zqv/attendant/call_notice.h"

#include <cctype>
#include <cstdio>

#include "tools/zqv/attendant/utf8_text.h"

namespace zqv::cli {
namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// Every byte a caller may send, as JSON text: valid UTF-8 passed through, other bytes as
// U+FFFD, control characters as \u escapes.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : ValidUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

NoticeFields NoticeEnvironment(const CallRecord& call, std::int64_t id) {
  return {{"ZQV_CALL_ID", std::to_string(id)}, {"ZQV_CALL_TIME", call.time},
          {"ZQV_CALL_LINE", call.line},        {"ZQV_CALL_NUMBER", call.number},
          {"ZQV_CALL_NAME", call.name},        {"ZQV_CALL_WAITING", call.callWaiting ? "1" : "0"},
          {"ZQV_CALL_RULE", call.rule},        {"ZQV_CALL_ACTION", call.action},
          {"ZQV_CALL_OUTCOME", call.outcome},  {"ZQV_CALL_DURATION", Seconds(call.durationSeconds)},
          {"ZQV_CALL_FILE", call.file},        {"ZQV_CALL_PAGES", std::to_string(call.pages)}};
}

std::string NoticeJson(const CallRecord& call, std::int64_t id) {
  std::string json = "{";
  bool first = true;
  for (const auto& [name, value] : NoticeEnvironment(call, id)) {
    std::string key = name.substr(std::string("ZQV_CALL_").size());
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool number = key == "id" || key == "duration" || key == "pages";
    json += (first ? "" : ",") + JsonString(key) + ":";
    if (key == "waiting") {
      json += call.callWaiting ? "true" : "false";
    } else {
      json += number ? value : JsonString(value);
    }
    first = false;
  }
  return json + "}";
}

}  // namespace zqv::cli
