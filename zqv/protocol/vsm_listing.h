#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqv {

// A sample rate the modem lists: one value (low == high) or a range "7200-11025".
struct VsmRate {
  std::int32_t low = 0;
  std::int32_t high = 0;
};

// One codec line of an AT+VSM=? answer, such as 1,"UNSIGNED PCM",8,0,(8000),(0),(0) or
// 128,"8-BIT LINEAR",(7200,8000,11025).
struct VsmEntry {
  std::int32_t number = 0;         // what AT+VSM= takes
  std::string name;                // the modem's own name, quotes removed
  std::int32_t bitsPerSample = 0;  // 0 when the line gives none
  std::vector<VsmRate> rates;

  bool HasRate(std::int32_t rate) const;
};

// The codec lines of an answer, in order. Lines that are not codec lines (the echo, OK, blank
// lines, a "+VSM:" prefix is taken off first) are left out; nothing in the text makes it throw.
std::vector<VsmEntry> ParseVsmListing(std::string_view text);

}  // namespace zqv
