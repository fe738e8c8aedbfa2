#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace zqv::sim {

// How an entry of a command table names the commands it takes.
enum class Match {
  Name,       // exactly this name
  Prefix,     // every name that starts with this text
  Letter,     // a one-character name among these characters
  AnyLetter,  // any one-character name
  Any,        // every name: the table's last entry
};

template <class Handler>
struct CommandEntry {
  Match match;
  const char* text;
  Handler handler;
};

inline bool Matches(Match match, const char* text, const std::string& name) {
  switch (match) {
    case Match::Name:
      return name == text;
    case Match::Prefix:
      return std::string_view(name).starts_with(text);
    case Match::Letter:
      return name.size() == 1 && std::strchr(text, name[0]) != nullptr;
    case Match::AnyLetter:
      return name.size() == 1;
    case Match::Any:
      return true;
  }
  return false;
}

// The handler of the first entry that takes the name; a table ends with a Match::Any entry.
template <class Handler>
Handler FindCommand(std::span<const CommandEntry<Handler>> table, const std::string& name) {
  for (const CommandEntry<Handler>& entry : table) {
    if (Matches(entry.match, entry.text, name)) return entry.handler;
  }
  return table.back().handler;
}

}  // namespace zqv::sim
