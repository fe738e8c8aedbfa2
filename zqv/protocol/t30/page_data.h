#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::t30 {

// T.4 page data as it goes on the line: the first bit of each octet is its lowest.

// The pages of data that holds pages one after the other, each ended by its RTC (six EOLs in a
// row; in MR each with its tag bit). Data after the last RTC that holds a coded line is a page
// too; data that holds none (fill, a stray EOL) is dropped. What follows an RTC in its last octet
// is cleared.
std::vector<std::string> SplitPages(std::string_view data, bool twoDimensional);

// The page, closed by an RTC (six EOLs, each with a 1 tag bit in MR) when it does not end with
// one already.
std::string WithRtc(std::string_view page, bool twoDimensional);

// The page with zero fill put before each EOL whose line would take fewer than minBits bits
// (data, fill and EOL): the receiver's minimum scan line time at the message rate. The EOLs of
// the RTC, and the first EOL of the page, get no fill.
std::string FillScanLines(std::string_view page, std::size_t minBits);

// The bits a line must last: the scan time at the bit rate, rounded up.
std::size_t ScanLineBits(std::int32_t bitRate, std::int32_t scanTimeMs);

}  // namespace zqv::t30
