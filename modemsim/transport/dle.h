#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqv::sim {

inline constexpr char kDle = 16;
inline constexpr char kEtx = 3;
inline constexpr char kSub = 26;
inline constexpr char kCan = 24;

// Decodes what the terminal sends in a data phase, one byte at a time: DLE DLE is one data
// byte 16, DLE SUB two of them, DLE followed by anything else is a code. A DLE at the end of
// one read pairs with the first byte of the next.
class DleDecoder {
 public:
  struct Step {
    int dataBytes = 0;  // 0, 1 or 2 copies of `data`
    char data = 0;
    bool isCode = false;
    char code = 0;
  };
  Step Feed(char byte);
  void Reset() { pending_ = false; }

 private:
  bool pending_ = false;
};

// DLE-codes data for the terminal: every DLE doubled, or with `useSub`, a pair of DLE data bytes
// sent as DLE SUB.
std::string DleEncode(std::string_view data, bool useSub = false);

}  // namespace zqv::sim
