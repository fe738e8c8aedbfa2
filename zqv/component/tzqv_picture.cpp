#include <array>
#include <cstdint>
#include <string_view>

#include "zqv/component/controls.h"

namespace zqv {

namespace {

// The component's 28 x 28 picture "TZQV": its name above a small modem with its lights.
constexpr std::array<std::string_view, 28> kTzqvPicture = {
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkk", "k..........................k", "k..........................k",
    "k.#####.#####..###..#...#..k", "k...#.......#.#...#.#...#..k", "k...#......#..#...#.#...#..k",
    "k...#.....#...#...#.#...#..k", "k...#....#....#.#.#.#...#..k", "k...#...#.....#..#...#.#...k",
    "k...#...#####..##.#...#....k", "k..........................k", "k..........................k",
    "k..wwwwwwwwwwwwwwwwwwwwwww.k", "k..wmmmmmmmmmmmmmmmmmmmmmk.k", "k..wmmmmmmmmmmmmmmmmmmmmmk.k",
    "k..wmrmmgmmgmmymmmmmmmmmmk.k", "k..wmmmmmmmmmmmmmmmmmmmmmk.k", "k..wmmmmmmmmmmmmmmkkkkkmmk.k",
    "k..wmmmmmmmmmmmmmmmmmmmmmk.k", "k..kkkkkkkkkkkkkkkkkkkkkkk.k", "k..........................k",
    "k..........................k", "k..........................k", "k..........................k",
    "k..........................k", "k..........................k", "k..........................k",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};

std::uint32_t Colour(char c) {
  switch (c) {
    case 'k':
      return 0x404040;  // frame and shadow
    case '#':
      return 0x000080;  // letters
    case 'w':
      return 0xFFFFFF;  // highlight
    case 'm':
      return 0x808080;  // modem body
    case 'r':
      return 0xFF0000;
    case 'g':
      return 0x00C000;
    case 'y':
      return 0xFFFF00;
    default:
      return 0xC0C0C0;  // face
  }
}

}  // namespace

void TBitmap::LoadFromResourceName(const std::string& name) {
  if (name != "TZQV") throw EResNotFound("Resource " + name + " not found");
  width_ = static_cast<std::int32_t>(kTzqvPicture[0].size());
  height_ = static_cast<std::int32_t>(kTzqvPicture.size());
  pixels_.clear();
  for (std::string_view row : kTzqvPicture) {
    for (char c : row) pixels_.push_back(Colour(c));
  }
}

}  // namespace zqv
