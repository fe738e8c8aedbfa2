#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zqv/protocol/t30/capabilities.h"
#include "zqv/protocol/t30/frame.h"
#include "zqv/protocol/t30/timers.h"

namespace zqv::t30 {

// Commands: each is answered by one event before the next command comes.
// Send the frames as one group (+FTH=3); ends with TCommandDone.
struct TSendFrames {
  std::vector<TFrame> Frames;
  bool operator==(const TSendFrames&) const = default;
};
// Take in one frame (+FRH=3): TFrameReceived, TFrameBad or TCommandDone.
struct TReceiveFrame {
  bool operator==(const TReceiveFrame&) const = default;
};
// Stop sending and keep the line quiet for a time (+FTS): TCommandDone.
struct TSendSilence {
  std::int32_t Milliseconds = 0;
  bool operator==(const TSendSilence&) const = default;
};
// Wait until the line has been quiet for a time (+FRS): TCommandDone.
struct TAwaitSilence {
  std::int32_t Milliseconds = 0;
  bool operator==(const TAwaitSilence&) const = default;
};
// Send the training check, zero octets with the long training (+FTM): TCommandDone.
struct TSendTraining {
  TRate Rate = TRate::V27ter2400;
  std::size_t Octets = 0;
  bool operator==(const TSendTraining&) const = default;
};
// Take in the training check (+FRM): TTrainingReceived or TCommandDone.
struct TReceiveTraining {
  TRate Rate = TRate::V27ter2400;
  bool operator==(const TReceiveTraining&) const = default;
};
// Send page number Page (from 0), coded as Settings say (+FTM, short training): TCommandDone.
// In error correction the page is not sent but handed back, as TPageTaken, to go out in frames.
struct TSendPage {
  TSettings Settings;
  std::uint32_t Page = 0;
  bool operator==(const TSendPage&) const = default;
};
// Take in a page's data (+FRM, short training): TPageDataDone or TCommandDone.
struct TReceivePage {
  TSettings Settings;
  bool operator==(const TReceivePage&) const = default;
};

// Error correction: send frames of page data at the message rate (framed by the host and sent
// through +FTM, the long training after a change of rate); ends with TCommandDone.
struct TSendDataFrames {
  TRate Rate = TRate::V27ter2400;
  bool LongTraining = false;
  std::vector<TFrame> Frames;
  bool operator==(const TSendDataFrames&) const = default;
};
// Error correction: take in one frame at the message rate (the carrier through +FRM, its frames
// found by the host): TFrameReceived, TFrameBad or TCommandDone (the carrier ended, or frames
// came at the low rate).
struct TReceiveDataFrame {
  TRate Rate = TRate::V27ter2400;
  bool LongTraining = false;
  bool operator==(const TReceiveDataFrame&) const = default;
};

// Notices: no event answers them.
struct TStartTimer {
  TTimer Timer = TTimer::T1;
  std::int32_t Milliseconds = 0;
  bool operator==(const TStartTimer&) const = default;
};
struct TStopTimer {
  TTimer Timer = TTimer::T1;
  bool operator==(const TStopTimer&) const = default;
};
// The page last taken in is confirmed to the sender: keep it. In error correction the page's
// data comes with it, joined from its frames.
struct TKeepPage {
  std::string Data;
  bool operator==(const TKeepPage&) const = default;
};
// The session is over: put the line on hook. Code 0 is a fax that went through.
struct THangUp {
  std::int32_t Code = 0;
  bool operator==(const THangUp&) const = default;
};

using TAction = std::variant<TSendFrames, TReceiveFrame, TSendSilence, TAwaitSilence, TSendTraining,
                             TReceiveTraining, TSendPage, TReceivePage, TSendDataFrames,
                             TReceiveDataFrame, TStartTimer, TStopTimer, TKeepPage, THangUp>;

// Whether the action is a command, which an event answers.
bool IsCommand(const TAction& action);

}  // namespace zqv::t30
