#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqv {

// What a modem says it is: the information lines of its answers to AT+GMI, AT+GMM and AT+GMR
// (or the fax classes' +FMI?, +FMM?, +FMR?), without echo and result code.
struct ModemIdentity {
  std::string maker;
  std::string model;
  std::string revision;
};

// The information an answer carries: its first line that is neither the echo of the command,
// nor a result code, nor empty; a "+GMI: " style prefix is dropped. Empty when there is none.
std::string IdentityLine(std::string_view answer);

// What the known quirks change in how the worker drives a modem. All false: as for any modem.
struct QuirkEffects {
  // A play is ended with DLE DLE DLE ETX and a record with DLE DLE DLE !: the modem takes the
  // end code only right after an escaped DLE.
  bool endCodeAfterDlePair = false;

  bool operator==(const QuirkEffects&) const = default;
};

// One entry of the table: the modems it is for, what it changes and where it was reported.
// A pattern is a list of alternatives split by '|', each matched as a part of the text with
// case ignored; an empty pattern matches every text. An entry matches when all three do.
struct Quirk {
  std::string_view name;  // short, for reports: "zoom-3095-end-codes"
  std::string_view maker;
  std::string_view model;
  std::string_view revision;
  std::string_view changes;   // in words, for people
  std::string_view reported;  // where it was reported (an address anyone can read)
  QuirkEffects effects;
};

// The table, in the order it is searched.
std::span<const Quirk> QuirkTable();
// The entries that match the identity, in table order; none for an empty identity.
std::vector<const Quirk*> MatchingQuirks(const ModemIdentity& identity);
// What the matching entries change, together.
QuirkEffects QuirkEffectsFor(const ModemIdentity& identity);

}  // namespace zqv
