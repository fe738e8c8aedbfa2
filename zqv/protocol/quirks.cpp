#include "zqv/protocol/quirks.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zqv {

namespace {

constexpr std::array kQuirks{
    Quirk{
        .name = "zoom-3095-end-codes",
        .maker = "zoom",
        .model = "3095",
        .revision = "",
        .changes = "a play ends with DLE DLE DLE ETX and a record with DLE DLE DLE !: the modem "
                   "ignores the bare end codes",
        .reported = "https://github.com/emxsys/callattendant/issues/94",
        .effects = {.endCodeAfterDlePair = true},
    },
};

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool HoldsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

bool PatternMatches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return true;
  for (std::size_t start = 0;;) {
    const std::size_t bar = pattern.find('|', start);
    const std::string_view alternative = pattern.substr(start, bar - start);
    if (!alternative.empty() && HoldsIgnoringCase(text, alternative)) return true;
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

bool IsResultCode(std::string_view line) {
  return line == "OK" || line == "ERROR" || line == "0" || line == "4";
}

// The echo of the command that asked: "AT+GMI", "AT#MFR", "ATI3" (not a maker "AT&T").
bool IsEcho(std::string_view line) {
  if (line.size() < 3 || Lower(line[0]) != 'a' || Lower(line[1]) != 't') return false;
  if (line[2] == '+' || line[2] == '#') return true;
  if (Lower(line[2]) != 'i') return false;
  return std::all_of(line.begin() + 3, line.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string IdentityLine(std::string_view answer) {
  for (std::size_t start = 0; start < answer.size();) {
    std::size_t end = answer.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = answer.size();
    std::string_view line = answer.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty() || IsResultCode(line)) continue;
    if (IsEcho(line)) continue;
    if (line.front() == '+') {
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        line.remove_prefix(colon + 1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      }
    }
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      line = line.substr(1, line.size() - 2);
    }
    return std::string(line);
  }
  return {};
}

std::span<const Quirk> QuirkTable() {
  return kQuirks;
}

std::vector<const Quirk*> MatchingQuirks(const ModemIdentity& identity) {
  std::vector<const Quirk*> found;
  if (identity.maker.empty() && identity.model.empty() && identity.revision.empty()) return found;
  for (const Quirk& quirk : kQuirks) {
    if (PatternMatches(quirk.maker, identity.maker) &&
        PatternMatches(quirk.model, identity.model) &&
        PatternMatches(quirk.revision, identity.revision)) {
      found.push_back(&quirk);
    }
  }
  return found;
}

QuirkEffects QuirkEffectsFor(const ModemIdentity& identity) {
  QuirkEffects effects;
  for (const Quirk* quirk : MatchingQuirks(identity)) {
    effects.endCodeAfterDlePair = effects.endCodeAfterDlePair || quirk->effects.endCodeAfterDlePair;
  }
  return effects;
}

}  // namespace zqv
