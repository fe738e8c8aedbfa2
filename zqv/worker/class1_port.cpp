#include "zqv/worker/class1_port.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zqv/os/clock.h"
#include "zqv/os/wait_outcome.h"
#include "zqv/protocol/dle.h"
#include "zqv/protocol/receive_decoder.h"

namespace zqv {
namespace {

using t30::TClass1Result;

// Time the modem has to end a receive it was asked to end.
constexpr std::int64_t EndReceiveMs = 2000;

bool Ends(const std::string& text, bool connectEnds) {
  const TClass1Result result = t30::LastResult(text);
  return result != TClass1Result::None && (connectEnds || result != TClass1Result::Connect);
}

}  // namespace

TClass1Port::TClass1Port(TModem& modem, const TEvent& stop, TNote note)
    : Modem_(modem), Stop_(stop), Note_(std::move(note)) {}

std::string TClass1Port::Read() {
  std::string text = Modem_.TakeResponse();
  if (Note_ && !text.empty()) Note_(text);
  return text;
}

TPortEnd TClass1Port::Wait(const TEvent& event, std::int64_t deadline) {
  const TPortEnd end = WaitForOutcome<TPortEnd>(
      {{&Stop_, TPortEnd::Stopped}, {&event, TPortEnd::Done}, {&Modem_.FGoneEvent, TPortEnd::Gone}},
      std::max<std::int64_t>(deadline - MonotonicMs(), 0), TPortEnd::TimedOut);
  // The stop and the loss of the port are each seen once, however the wait came out.
  if (end == TPortEnd::Done && Stop_.IsSet()) return TPortEnd::Stopped;
  return end;
}

TPortEnd TClass1Port::AwaitResult(std::string& text, std::int64_t deadline, bool connectEnds) {
  for (;;) {
    // Reset before the take: an answer that comes after it sets the event again.
    Modem_.FResponseEvent.Reset();
    text += Read();
    if (Ends(text, connectEnds)) return TPortEnd::Done;
    if (const TPortEnd end = Wait(Modem_.FResponseEvent, deadline); end != TPortEnd::Done)
      return end;
  }
}

TPortAnswer TClass1Port::Command(const std::string& command, std::int64_t limitMs) {
  const std::int64_t deadline = MonotonicMs() + limitMs;
  TPortAnswer answer;
  Modem_.FResponseEvent.Reset();
  Modem_.Send(command + "\r");
  answer.End = AwaitResult(answer.Text, deadline, true);
  answer.Result = t30::LastResult(answer.Text);
  return answer;
}

TPortAnswer TClass1Port::SendFrame(const std::string& octets, std::int64_t limitMs) {
  const std::int64_t deadline = MonotonicMs() + limitMs;
  std::string coded(octets.size() * 2 + 2, '\0');
  const std::size_t n = StuffDle(reinterpret_cast<const std::uint8_t*>(octets.data()),
                                 octets.size(), reinterpret_cast<std::uint8_t*>(coded.data()));
  coded.resize(n);
  coded.push_back(static_cast<char>(DLE));
  coded.push_back(static_cast<char>(ETX));
  TPortAnswer answer;
  Modem_.FResponseEvent.Reset();
  Modem_.Send(coded);
  answer.End = AwaitResult(answer.Text, deadline, true);
  answer.Result = t30::LastResult(answer.Text);
  return answer;
}

TPortAnswer TClass1Port::Receive(const std::string& command, std::int64_t connectMs,
                                 std::int64_t dataMs, std::size_t most) {
  std::int64_t deadline = MonotonicMs() + connectMs;
  bool connected = false;
  TPortAnswer answer;
  Modem_.FResponseEvent.Reset();
  Modem_.StartReceive(command);
  const auto take = [&] {
    Modem_.FDataEvent.Reset();
    const std::string data = Modem_.TakeReceived();
    answer.Data.append(data, 0, std::min(data.size(), most - std::min(most, answer.Data.size())));
  };
  // The data phase ends at DLE ETX, or at a result code with no CONNECT before it.
  for (;;) {
    // Reset before looking: a CONNECT that comes after the look sets it again.
    Modem_.FResponseEvent.Reset();
    take();
    if (Modem_.FCommandModeEvent.IsSet()) break;
    if (!connected && Modem_.LinkMode() == kModeReceive) {
      // From the CONNECT on, the data's own limit holds.
      connected = true;
      deadline = MonotonicMs() + dataMs;
    }
    const TPortEnd end = WaitForOutcome<TPortEnd>(
        {{&Stop_, TPortEnd::Stopped},
         {&Modem_.FCommandModeEvent, TPortEnd::Done},
         {&Modem_.FDataEvent, TPortEnd::Done},
         {&Modem_.FResponseEvent, TPortEnd::Done},
         {&Modem_.FGoneEvent, TPortEnd::Gone}},
        std::max<std::int64_t>(deadline - MonotonicMs(), 0), TPortEnd::TimedOut);
    if (end == TPortEnd::Done) continue;
    // Out of time or stopped: the modem ends the receive (any character does), and what it
    // answers is read and dropped.
    Modem_.AbortReceive();
    const std::int64_t endBy = MonotonicMs() + EndReceiveMs;
    if (Wait(Modem_.FCommandModeEvent, endBy) != TPortEnd::Done) Modem_.ForceCommandMode();
    take();
    AwaitResult(answer.Text, endBy, false);
    answer.End = end;
    answer.Result = t30::LastResult(answer.Text);
    return answer;
  }
  take();
  // The result code that follows DLE ETX (or the one that ended a receive with no data).
  answer.End = AwaitResult(answer.Text, std::max(deadline, MonotonicMs() + EndReceiveMs), false);
  answer.Result = t30::LastResult(answer.Text);
  return answer;
}

TPortAnswer TClass1Port::Transmit(const std::string& command, const std::string& data,
                                  std::int64_t limitMs) {
  const std::int64_t deadline = MonotonicMs() + limitMs;
  TPortAnswer answer;
  Modem_.SetTerminator(ETX);
  Modem_.FTransmitData.Clear();
  Modem_.FTransmitData.Write(data.data(), data.size());
  Modem_.FResponseEvent.Reset();
  Modem_.StartTransmit(command);
  // The link is back in command mode once the modem has answered the data with a result code.
  for (;;) {
    const TPortEnd end = Wait(Modem_.FCommandModeEvent, deadline);
    if (end == TPortEnd::Done) break;
    Modem_.EndTransmitNow();
    answer.End = end;
    answer.Text = Read();
    answer.Result = t30::LastResult(answer.Text);
    return answer;
  }
  answer.End = AwaitResult(answer.Text, deadline, false);
  answer.Result = t30::LastResult(answer.Text);
  return answer;
}

}  // namespace zqv
