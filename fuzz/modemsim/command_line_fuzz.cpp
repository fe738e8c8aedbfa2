// The simulator's AT command line parser on arbitrary text: it finds "AT" as a search would,
// and every character after it, but for the blanks and ';' between commands, lands in exactly
// one command name or value, in order.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "modemsim/session/command_line.h"

namespace {

using zqv::fuzz::Require;

std::string Folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == ';') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto commands = zqv::sim::ParseCommandLine(line);
  std::size_t at = 0;
  while (at + 1 < line.size() && !(std::toupper(static_cast<unsigned char>(line[at])) == 'A' &&
                                   std::toupper(static_cast<unsigned char>(line[at + 1])) == 'T'))
    ++at;
  Require(commands.has_value() == (at + 1 < line.size()));
  if (!commands) return 0;

  std::string parts;
  for (std::size_t i = 0; i < commands->size(); ++i) {
    const zqv::sim::AtCommand& command = (*commands)[i];
    Require(!command.name.empty());
    Require(Folded(command.name) == command.name);
    // The dial number takes the rest of the line.
    Require(command.name != "D" || i + 1 == commands->size());
    parts += command.name + command.value;
  }
  // Blanks and ';' inside a value are kept by the parser; the fold drops them on both sides.
  Require(Folded(parts) == Folded(line.substr(at + 2)));
  return 0;
}
