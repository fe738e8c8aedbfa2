#pragma once

#include <cstdint>

namespace zqv {

// Requests posted to the worker's queue.
inline constexpr std::uint32_t UM_INIT = 1025;
inline constexpr std::uint32_t UM_CLOSE = 1026;
inline constexpr std::uint32_t UM_RECORD = 1027;
inline constexpr std::uint32_t UM_PLAY = 1028;
inline constexpr std::uint32_t UM_ANSWER = 1029;
inline constexpr std::uint32_t UM_HANGUP = 1030;
inline constexpr std::uint32_t UM_GETDTMF = 1031;
inline constexpr std::uint32_t UM_DIAL = 1032;
inline constexpr std::uint32_t UM_FAXDIAL = 1033;
inline constexpr std::uint32_t UM_FAXSEND = 1034;
inline constexpr std::uint32_t UM_FAXANSWER = 1035;
inline constexpr std::uint32_t UM_FAXRECEIVE = 1036;

// Notices posted by the worker to the component's notice window.
inline constexpr std::uint32_t UM_COMPLETE = 2049;
inline constexpr std::uint32_t UM_RING = 2050;
inline constexpr std::uint32_t UM_RESPONSE = 2051;

// Outcomes of the worker's waits.
inline constexpr std::int32_t kWaitStopped = -1;
inline constexpr std::int32_t kWaitDone = 0;
inline constexpr std::int32_t kWaitTimedOut = 1;

}  // namespace zqv
