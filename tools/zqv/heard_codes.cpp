#include "tools/zqv/heard_codes.h"

#include <algorithm>
#include <string_view>

#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

bool IsKey(char c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

std::string ToneName(char code) {
  switch (code) {
    case 'a':
      return "fax answer tone";
    case 'b':
      return "busy tone";
    case 'c':
      return "fax calling tone";
    case 'd':
      return "dial tone";
    case 'e':
      return "data calling tone";
    case 'f':
      return "data answer tone";
    case 'h':
      return "handset on hook";
    case 'H':
      return "handset off hook";
    case 'l':
      return "loop interruption";
    case 'q':
      return "quiet";
    case 's':
      return "silence";
    case '$':
      return "bong tone";
    default:
      return "code \"" + zqv::PrintableText(std::string(1, code)) + "\"";
  }
}

}  // namespace

HeardCodes SplitHeardCodes(const std::string& codes) {
  HeardCodes heard;
  for (const char c : codes) {
    if (IsKey(c)) {
      heard.keys += c;
      continue;
    }
    std::string name = ToneName(c);
    if (std::find(heard.tones.begin(), heard.tones.end(), name) == heard.tones.end()) {
      heard.tones.push_back(std::move(name));
    }
  }
  return heard;
}

std::string TonesText(const std::vector<std::string>& tones) {
  std::string text;
  for (const std::string& tone : tones) text += (text.empty() ? "" : ", ") + tone;
  return text;
}

}  // namespace zqv::cli
