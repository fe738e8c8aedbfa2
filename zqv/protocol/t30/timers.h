#pragma once

#include <cstdint>

namespace zqv::t30 {

// T1: time to find the far end; T2: a station waits for a command; T3: an operator's answer;
// T4: a response to a command; T5: a busy (RNR) receiver in error correction.
enum class TTimer : std::uint8_t { T1, T2, T3, T4, T5 };

std::int32_t TimerMilliseconds(TTimer timer);

}  // namespace zqv::t30
