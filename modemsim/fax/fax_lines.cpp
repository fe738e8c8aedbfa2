#include "modemsim/fax/fax_lines.h"

namespace zqv::sim {

int CountFaxLines(std::string_view data) {
  int lines = 0;
  int zeros = 0;
  int bare = 0;  // end-of-line codes since the last coded line: an RTC at the end holds six
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1) {
        if (zeros >= 11) {
          ++lines;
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
  if (bare >= 6) lines -= bare;
  return lines > 0 ? lines : 1;
}

}  // namespace zqv::sim
