#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::sim {

// One command of an AT command line.
struct AtCommand {
  std::string name;   // upper case: "E", "&H", "S", "#CLS", "+FCLASS", "D"
  std::string value;  // what follows the name: "1", "=8", "=?", "?", "7=60"; for D the number
  bool operator==(const AtCommand&) const = default;
};

// Splits a command line (without its CR) into its commands. Text before the first "AT" (any
// case) is ignored; a line without "AT" gives nullopt. Basic commands take the digits that
// follow; extended ones (+ or # names) run to ';', to the next + or # command, or to the end;
// D takes the rest of the line. A character that starts no command becomes a command of its
// own, which nobody knows.
std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view line);

}  // namespace zqv::sim
