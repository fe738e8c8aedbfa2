/*
 * Splits one AT command line into names and values without judging whether the commands exist.
 * ParseCommandLine finds the "AT" and hands the rest to a Parser, whose single position moves
 * forward through the text while helpers consume their own part.
 */
#include "modemsim/session/command_line.h"

#include <cctype>

namespace zqv::sim {
namespace {

char Upper(char c) {
  // The cast matters because toupper is undefined for negative char values.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool IsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::vector<AtCommand> Run() {
    std::vector<AtCommand> commands;
    // Blanks are skipped before the end test, so trailing ones add no command. Each branch
    // consumes at least one character, which ends the loop.
    while (SkipSpaces(), pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ';') {
        ++pos_;
      } else if (c == '+' || c == '#') {
        commands.push_back(Extended());
      } else if (Upper(c) == 'D') {
        ++pos_;
        commands.push_back({"D", std::string(text_.substr(pos_))});
        // Dialling swallows the rest, semicolons included.
        pos_ = text_.size();
      } else if (Upper(c) == 'S' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
        // An S without a digit after it falls to the last branch and gets an empty value.
        ++pos_;
        commands.push_back({"S", Register()});
      } else if (c == '&' || c == '\\' || c == '%') {
        std::string name(1, c);
        ++pos_;
        // "&H3" gives name "&H" and value "3"; a lone "&" keeps its one-character name.
        if (pos_ < text_.size() && IsAlpha(text_[pos_])) name += Upper(text_[pos_++]);
        commands.push_back({name, Digits()});
      } else {
        ++pos_;
        commands.push_back({std::string(1, Upper(c)), IsAlpha(c) ? Digits() : std::string()});
      }
    }
    return commands;
  }

 private:
  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string Digits() {
    const std::size_t from = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    return std::string(text_.substr(from, pos_ - from));
  }

  // "7=60" or "0?" after the S.
  std::string Register() {
    std::string value = Digits();
    if (pos_ < text_.size() && (text_[pos_] == '=' || text_[pos_] == '?')) {
      value += text_[pos_++];
      if (value.back() == '=') value += Digits();
    }
    return value;
  }

  AtCommand Extended() {
    AtCommand command;
    command.name += text_[pos_++];
    while (pos_ < text_.size() && IsAlnum(text_[pos_])) command.name += Upper(text_[pos_++]);
    if (pos_ < text_.size() && text_[pos_] == '?') {
      command.value.push_back('?');
      ++pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '=') {
      // The value keeps its '=', so "+FCLASS=8;E1" yields "=8" here and leaves ";E1" to Run.
      const std::size_t from = pos_++;
      bool quoted = false;
      while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // Inside quotes ';', '+' and '#' are part of the value.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ';' || c == '+' || c == '#')) break;
        ++pos_;
      }
      command.value = std::string(text_.substr(from, pos_ - from));
    }
    return command;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (Upper(line[i]) == 'A' && Upper(line[i + 1]) == 'T') return Parser(line.substr(i + 2)).Run();
  }
  return std::nullopt;
}

}  // namespace zqv::sim
