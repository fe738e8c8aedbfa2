#pragma once

#include <cstdint>

namespace zqv::t30 {

// The hang-up codes a session ends with: the numbers a class 2.0 modem reports in +FHS, so a
// failure reads the same whichever side ran the procedure.
namespace hangup {
constexpr std::int32_t Normal = 0;
constexpr std::int32_t ModemError = -4;  // ERROR or NO CARRIER where neither belongs
constexpr std::int32_t NoAnswer = 11;    // T1 ran out
constexpr std::int32_t TransmitPhaseB = 20;
constexpr std::int32_t RemoteCannotReceive = 21;
constexpr std::int32_t DcsUnanswered = 25;
constexpr std::int32_t DcsNotRecognized = 26;
constexpr std::int32_t TrainingFailed = 27;
constexpr std::int32_t InvalidResponseB = 28;
constexpr std::int32_t TransmitPhaseD = 50;
constexpr std::int32_t MpsUnanswered = 52;
constexpr std::int32_t MpsInvalidResponse = 53;
constexpr std::int32_t EopUnanswered = 54;
constexpr std::int32_t EopInvalidResponse = 55;
constexpr std::int32_t EomUnanswered = 56;
constexpr std::int32_t EomInvalidResponse = 57;
constexpr std::int32_t Interrupted = 58;
constexpr std::int32_t ReceivePhaseB = 70;
constexpr std::int32_t ReceiveCommandError = 72;
constexpr std::int32_t PageNotReceived = 73;  // T2 ran out
constexpr std::int32_t ReceivePhaseD = 100;
constexpr std::int32_t ReceiveInvalidCommand = 102;
}  // namespace hangup

}  // namespace zqv::t30
