#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zqv {

// One received fax page: its T.4 data as the modem delivered it and how to read it.
struct FaxTiffPage {
  std::string data;
  bool msbFirst = false;        // bit order of data (fill order 1), else least first (2)
  bool twoDimensional = false;  // MR coding, else MH
  bool fine = true;             // 196 lines an inch, else 98
  int width = 1728;             // pixels a line, at 204 dots an inch
  bool bad = false;             // the modem reported the page bad: marked unclean
};

// A TIFF Class F file (little-endian) holding the pages in order: one strip each, CCITT
// Group 3 compression of the data unchanged, its length the coded lines counted in it.
std::vector<std::uint8_t> MakeFaxTiff(std::span<const FaxTiffPage> pages);

}  // namespace zqv
