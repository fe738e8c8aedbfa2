#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zqv::t30 {

enum class TModulation : std::uint8_t { V27ter, V29, V17 };

// The message rates a class 1 modem carries page data and the training check at.
enum class TRate : std::uint8_t {
  V27ter2400,
  V27ter4800,
  V29_7200,
  V29_9600,
  V17_7200,
  V17_9600,
  V17_12000,
  V17_14400,
};

std::int32_t BitRate(TRate rate);
TModulation Modulation(TRate rate);

// The number +FTM=/+FRM= take for the rate. V.17 has a long training, used before the
// training check, and a short one, used for the page that follows a good check.
std::int32_t ModemCode(TRate rate, bool longTraining);

// The rates an answer to AT+FTM=? or AT+FRM=? lists ("24,48,72,73,74,96,97,98,121,122,145,146",
// with or without the echo, the "+FTM:" prefix, parentheses or ranges). A V.17 rate counts when
// either of its trainings is listed; numbers of no known rate are ignored.
std::vector<TRate> ParseModemRates(std::string_view answer);

// The rates of both lists, fastest first, V.17 before V.29 at the same bit rate: the order a
// sender tries them in when training fails.
std::vector<TRate> FallbackOrder(const std::vector<TRate>& ours, const std::vector<TRate>& theirs);

}  // namespace zqv::t30
