#include "zqv/protocol/dial_string.h"

namespace zqv {

namespace {

bool IsDialCharacter(char c) {
  switch (c) {
    case '*':
    case '#':
    case ',':
    case '@':
    case '!':
    case ' ':
    case '-':
    case '(':
    case ')':
    case '.':
      return true;
    default:
      break;
  }
  if (c >= '0' && c <= '9') return true;
  switch (c | 0x20) {  // letters in either case
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 't':
    case 'p':
    case 'w':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsDialString(std::string_view number) {
  // A ';' ends the dial and keeps the modem in command mode: only the last one is harmless.
  if (!number.empty() && number.back() == ';') number.remove_suffix(1);
  for (const char c : number) {
    if (!IsDialCharacter(c)) return false;
  }
  return true;
}

}  // namespace zqv
