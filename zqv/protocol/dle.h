#pragma once

#include <cstddef>
#include <cstdint>

namespace zqv {

inline constexpr std::uint8_t DLE = 16;
inline constexpr std::uint8_t ETX = 3;
inline constexpr std::uint8_t SUB = 26;

// Undoes the DLE coding of received bytes, one byte at a time: DLE DLE is one DLE of data,
// DLE SUB two, DLE and any other byte a code. A DLE at the end of one read pairs with the
// first byte of the next.
class TDleDecoder {
 public:
  // What one received byte stands for: DataCount copies of Byte as data (0 to 2), or, when
  // IsCode, the code Byte.
  struct TStep {
    std::uint8_t DataCount;
    bool IsCode;
    std::uint8_t Byte;
  };

  TStep Step(std::uint8_t byte) {
    if (!pending_) {
      if (byte == DLE) {
        pending_ = true;
        return {0, false, 0};
      }
      return {1, false, byte};
    }
    pending_ = false;
    if (byte == DLE) return {1, false, DLE};
    if (byte == SUB) return {2, false, DLE};
    return {0, true, byte};
  }
  bool Pending() const { return pending_; }

 private:
  bool pending_ = false;
};

// Copies count bytes of data to out with every DLE doubled; out holds at least 2 * count
// bytes. Returns how many bytes it wrote.
std::size_t StuffDle(const std::uint8_t* data, std::size_t count, std::uint8_t* out);

}  // namespace zqv
