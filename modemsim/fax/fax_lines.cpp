#include "modemsim/fax/fax_lines.h"

namespace zqv::sim {

namespace {

// The end-of-line codes at the end of the data that no coded line follows.
int TrailingBareCodes(std::string_view data, int* lines) {
  int count = 0;
  int zeros = 0;
  int bare = 0;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1) {
        if (zeros >= 11) {
          ++count;
          ++bare;
        } else {
          bare = 0;
        }
        zeros = 0;
      } else {
        ++zeros;
      }
    }
  }
  if (lines != nullptr) *lines = count;
  return bare;
}

}  // namespace

int CountFaxLines(std::string_view data) {
  int lines = 0;
  const int bare = TrailingBareCodes(data, &lines);
  if (bare >= 6) lines -= bare;
  return lines > 0 ? lines : 1;
}

std::string WithReturnToControl(std::string_view data) {
  std::string out(data);
  // Six times eleven 0 bits and a 1, least significant bit first, from a byte boundary.
  if (TrailingBareCodes(data, nullptr) < 6)
    out += std::string("\x00\x08\x80\x00\x08\x80\x00\x08\x80", 9);
  return out;
}

}  // namespace zqv::sim
