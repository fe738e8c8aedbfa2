#pragma once

#include <cstdint>

namespace zqv {

// Messages, one namespace per receiving queue: numbers of different queues may be equal.
// Requests posted to the worker's queue.
namespace worker_queue {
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
}  // namespace worker_queue

// Notices posted by the worker to the component's notice window.
namespace notice_queue {
inline constexpr std::uint32_t UM_COMPLETE = 2049;
inline constexpr std::uint32_t UM_RING = 2050;
inline constexpr std::uint32_t UM_RESPONSE = 2051;
// The port went away while no request ran; the worker has closed the link.
inline constexpr std::uint32_t UM_PORTGONE = 2052;
// The line's state changed; WParam is a TLineNotice.
inline constexpr std::uint32_t UM_LINE = 2053;
}  // namespace notice_queue

// What a UM_LINE tells: the modem stopped answering (or went away) and is being brought back;
// it is back; it could not be brought back, and the port is closed.
enum class TLineNotice : std::uint32_t { Down = 0, Back = 1, Lost = 2 };

// How one of the worker's waits for the modem ended.
enum class TWaitOutcome {
  Stopped,   // the stop event was set
  Done,      // the answer (or the end of the data phase) came
  TimedOut,  // the limit ran out
};

}  // namespace zqv
