#include "modemsim/fax/fax_lines.h"

namespace zqv::sim {

int CountFaxLines(std::string_view data) {
  int lines = 0;
  int zeros = 0;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1) {
        if (zeros >= 11) ++lines;
        zeros = 0;
      } else {
        ++zeros;
      }
    }
  }
  return lines > 0 ? lines : 1;
}

}  // namespace zqv::sim
