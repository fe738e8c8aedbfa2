/*
 * Runs the modem's side of the conversation as a state machine driven by terminal input and
 * timers. OnInput queues bytes, and Pump hands them to the handler for the current mode; command
 * mode gathers lines up to a CR and executes them. Replies pass through Answer, which applies the
 * formatting and any scripted fault. Calls are placed by PlaceCall and finish in CallAnswered,
 * unless new input abandons them first. Scripted actions wait for their anchor and then become
 * timers, so the owner must keep calling RunTimers.
 */
#include "modemsim/session/modem_session.h"

#include <algorithm>
#include <cstring>

#include "modemsim/fax/fax_session.h"
#include "modemsim/session/result_format.h"

namespace zqv::sim {

ModemSession::ModemSession(Scenario& scenario, Script& script, Recording& record, OutputQueue& out,
                           const LogFn& log)
    : scenario_(scenario),
      script_(script),
      record_(record),
      out_(out),
      log_(log),
      echo_(scenario.echo),
      flow_(scenario.flow),
      callerIdOn_(scenario.callerIdOn),
      silence_(SilenceFrame()) {
  codec_ = DefaultCodec();
}

void ModemSession::OnInput(std::string_view bytes, Clock::time_point now) {
  if (mode_ == Mode::Gone) return;
  pending_.append(bytes);
  // Runs before Pump, so it sees new bytes before a mode handler takes them.
  TakeFlowBytes();
  Pump(now);
}

void ModemSession::Pump(Clock::time_point now) {
  // Each pass takes bytes in the current mode; a mode change hands the rest to the next one.
  while (!pending_.empty()) {
    const std::size_t before = pending_.size();
    const Mode mode = mode_;
    switch (mode_) {
      case Mode::Command:
        TakeCommandBytes(now);
        break;
      case Mode::VoiceTransmit:
        TakeTransmitBytes(now);
        break;
      case Mode::VoiceReceive:
        TakeReceiveBytes(now);
        break;
      case Mode::FaxPage:
        TakePageBytes(now);
        break;
      case Mode::FaxReceive:
        TakeFaxReceiveBytes(now);
        break;
      case Mode::Class1Data:
        TakeClass1Bytes(now);
        break;
      case Mode::Gone:
        pending_.clear();
        break;
    }
    // With no byte taken and no mode change, the handler is waiting for more input, and another
    // pass would loop forever. A mode change alone still earns a pass, as the new handler may
    // accept what the old one left.
    if (pending_.size() == before && mode_ == mode) return;
  }
}

void ModemSession::TakeCommandBytes(Clock::time_point now) {
  std::string echo;
  // Echo is collected and sent in one piece, under the echo setting in force at that moment.
  const auto flushEcho = [&] {
    if (echo_ && !scenario_.silent && !wedged_ && !echo.empty()) Send(echo, now);
    echo.clear();
  };
  std::size_t i = 0;
  // A command can start a data phase; the loop then stops and leaves the remaining bytes for that
  // mode's handler.
  while (i < pending_.size() && mode_ == Mode::Command) {
    if (callPending_) {
      // Anything from the terminal abandons a call that has not been answered; the rest of
      // that line goes with it.
      flushEcho();
      AbandonCall(now);
      // With "ATH\rATZ\r" pending, "ATH\r" is dropped unechoed and ATZ then runs. Without a CR,
      // everything pending is dropped.
      const std::size_t cr = pending_.find('\r', i);
      i = cr == std::string::npos ? pending_.size() : cr + 1;
      continue;
    }
    const char c = pending_[i++];
    echo += c;
    line_ += c;
    if (c != '\r') continue;
    // Flushed before the line runs, so the echo precedes the answer and a line that turns echo off
    // is still echoed itself.
    flushEcho();
    std::string line = std::move(line_);
    line_.clear();
    record_.commandLines.push_back(line);
    ExecuteLine(line, now);
    // Counted after execution: with wedgeAfter 2 the second line still runs normally, and silence
    // begins after it. The count moves past the limit once the port is reopened, so this happens
    // once.
    if (scenario_.wedgeAfter > 0 && !wedged_ && ++commandsTaken_ == scenario_.wedgeAfter) {
      wedged_ = true;
      Log(LogEntry::Kind::Event, "wedged");
    }
    // The count is at least 1 here, so a vanishAfter of 0 does not match.
    if (++linesTaken_ == scenario_.vanishAfter) {
      script_.vanish = true;  // the modem's thread unplugs it
      break;
    }
  }
  // Echoes a line still being typed; its text stays in line_ until the CR arrives.
  flushEcho();
  pending_.erase(0, i);
}

void ModemSession::Answer(std::string text, Clock::time_point due) {
  // Formatting comes before the fault, so Split offsets refer to the text as it is really sent.
  if (V253()) text = FormatAnswer(text, verbose_, quiet_);
  // Suppressed answers return before the fault is looked at and do not use up its count.
  if (text.empty() || scenario_.silent || wedged_) return;
  AnswerFault fault;
  if (script_.fault.kind != AnswerFault::Kind::None && script_.fault.count != 0) {
    fault = script_.fault;
    // The local copy still serves this answer after the script's fault is reset. A negative count
    // is left alone and applies to every answer.
    if (script_.fault.count > 0 && --script_.fault.count == 0) script_.fault = {};
  }
  switch (fault.kind) {
    case AnswerFault::Kind::None:
      Log(LogEntry::Kind::Answer, text);
      Send(std::move(text), due);
      break;
    case AnswerFault::Kind::Silent:
      Log(LogEntry::Kind::Event, "answer withheld: " + text);
      break;
    case AnswerFault::Kind::Garbage:
      Log(LogEntry::Kind::Answer, fault.garbage);
      Send(fault.garbage, due);
      break;
    case AnswerFault::Kind::Split:
    case AnswerFault::Kind::Bytewise: {
      Log(LogEntry::Kind::Answer, text);
      std::vector<std::size_t> cuts;
      if (fault.kind == AnswerFault::Kind::Split) {
        cuts = fault.cuts;
        // The loop below moves forward only, so unsorted offsets would be lost.
        std::sort(cuts.begin(), cuts.end());
      } else {
        for (std::size_t at = 1; at < text.size(); ++at) cuts.push_back(at);
      }
      std::size_t from = 0;
      for (const std::size_t cut : cuts) {
        // Skips zero, repeated and too large offsets. For the six bytes of "\r\nOK\r\n", cuts 2, 2
        // and 9 with a 20 ms gap send "\r\n" at due and "OK\r\n" 20 ms later.
        if (cut <= from || cut >= text.size()) continue;
        Send(text.substr(from, cut - from), due);
        due += fault.gap;
        from = cut;
      }
      Send(text.substr(from), due);
      break;
    }
  }
}

void ModemSession::Log(LogEntry::Kind kind, std::string text) const {
  // Logging is optional; calling an empty std::function would throw.
  if (log_) log_(LogEntry{kind, std::move(text)});
}

void ModemSession::ScriptChanged(Clock::time_point now) {
  Fire(Anchor::Now, now);
  StartNextCall(now);
}

void ModemSession::RunTimers(Clock::time_point now) {
  if (mode_ == Mode::Gone) return;
  timers_.RunDue(now);
  SyncClass1Mode();
  Pump(now);  // a data phase that ended may leave bytes for command mode
}

std::size_t ModemSession::InputAllowance(Clock::time_point now) const {
  constexpr std::size_t kRead = 4096;
  switch (mode_) {
    case Mode::Gone:
      return 0;
    case Mode::VoiceTransmit: {
      // The modem holds only its FIFO of unplayed voice; the rest waits in the terminal (with
      // XON/XOFF as well, for what was under way when the XOFF went). Without flow control it
      // reads on, and loses what does not fit.
      if (transmitClosed_) return 0;
      if (flow_.byDce == 0) return kRead;
      // Bytes not yet taken from pending_ count as held too. With room for 950 and 900 held, 50
      // more may be read.
      const std::size_t held = playBuffer_.size() + pending_.size();
      return held < FifoBytes() ? FifoBytes() - held : 0;
    }
    case Mode::Class1Data:
      return class1_ && class1_->ReadyForData() ? 256 : 0;
    case Mode::FaxPage: {
      if (pageBytesPerSecond_ == 0) return kRead;
      const std::size_t due = PageBytesDue(now);
      // If 1800 bytes are due and 1500 taken, 300 may be read. The comparison also keeps the
      // unsigned subtraction from wrapping.
      return due > pageTaken_ ? std::min(kRead, due - pageTaken_) : 0;
    }
    default:
      return kRead;
  }
}

std::optional<Clock::time_point> ModemSession::NextTimer(Clock::time_point now) const {
  std::optional<Clock::time_point> next = timers_.NextDue();
  // While the allowance is 0 no input will wake the session, so the pacing needs a wake time of
  // its own.
  if (mode_ == Mode::FaxPage && pageBytesPerSecond_ > 0 && InputAllowance(now) == 0) {
    // Reading waits for the line: wake when it has carried one more byte.
    const auto wake = PageTimeOf(pageTaken_ + 1);
    if (!next || wake < *next) next = wake;
  }
  return next;
}

void ModemSession::OnVanished() {
  mode_ = Mode::Gone;
  // Drops answers and actions already scheduled, so nothing fires while the modem is gone.
  timers_.Clear();
  out_.Clear();
  pending_.clear();
  record_.vanished = true;
  Log(LogEntry::Kind::Event, "vanished");
}

void ModemSession::OnReturned(Clock::time_point now) {
  mode_ = Mode::Command;
  line_.clear();
  wedged_ = false;
  incoming_.reset();
  callScheduled_ = false;
  // OnVanished cleared the timers, so a call still marked pending would have nothing left to
  // complete it.
  callPending_ = false;
  Reset();
  Log(LogEntry::Kind::Event, "plugged in again");
  StartNextCall(now);
}

void ModemSession::PortReopened() {
  if (!wedged_) return;
  wedged_ = false;
  Log(LogEntry::Kind::Event, "port opened anew: answering again");
}

void ModemSession::Fire(Anchor anchor, Clock::time_point now) {
  auto& actions = script_.actions;
  for (auto it = actions.begin(); it != actions.end();) {
    if (it->anchor != anchor) {
      ++it;
      continue;
    }
    // Copied because the erase below invalidates the iterator; erasing is also what makes the
    // action run once.
    Action action = it->action;
    timers_.Add(now + it->after, [this, action](Clock::time_point due) { RunAction(action, due); });
    it = actions.erase(it);
  }
}

void ModemSession::RunAction(const Action& action, Clock::time_point now) {
  switch (action.kind) {
    case Action::Kind::Codes:
      for (std::size_t i = 0; i < action.text.size(); ++i) {
        const char code = action.text[i];
        // Code i goes out i intervals later: "12#" at 50 ms sends at 0, 50 and 100 ms.
        timers_.Add(now + static_cast<int>(i) * action.interval,
                    [this, code](Clock::time_point due) { SendCode(code, due); });
      }
      break;
    case Action::Kind::Raw:
      Log(LogEntry::Kind::Answer, action.text);
      Send(action.text, now);
      break;
    case Action::Kind::Ring:
      for (int i = 0; i < action.count; ++i) {
        timers_.Add(now + static_cast<int>(i) * action.interval, [this](Clock::time_point due) {
          ringing_ = true;
          // Counted even when a fault or silence keeps the text from going out.
          ++record_.ringsSent;
          Answer(kRing, due);
        });
      }
      break;
    case Action::Kind::StallReading:
      script_.stalled = true;
      Log(LogEntry::Kind::Event, "reading stalled");
      break;
    case Action::Kind::ResumeReading:
      script_.stalled = false;
      Log(LogEntry::Kind::Event, "reading resumed");
      break;
    case Action::Kind::Vanish:
      // Only raises the flag; mode and timers stay as they are until OnVanished.
      script_.vanish = true;
      break;
  }
}

void ModemSession::SendCode(char code, Clock::time_point due) {
  std::string codes(1, code);
  // The zero test is needed because strchr also matches the terminating NUL. With markers on, '5'
  // becomes "/5~", and each of the three characters gets its own DLE.
  if (scenario_.dtmfMarkers && code != 0 && std::strchr("0123456789*#ABCD", code) != nullptr)
    codes = std::string{'/', code, '~'};
  std::string bytes;
  for (const char c : codes) bytes += std::string{kDle, c};
  // Codes go between voice frames, never inside one.
  Send(bytes, due);
  if (mode_ == Mode::VoiceReceive && !record_.receives.empty())
    record_.receives.back().codesSent += codes;
  Log(LogEntry::Kind::Event, "code " + codes);
}

void ModemSession::PlaceCall(bool dialing, Clock::time_point now) {
  auto& queue = dialing ? script_.dials : script_.answers;
  // The scenario's standing plan is the fallback; a queued plan replaces it whole, delay included.
  CallPlan plan = !dialing ? scenario_.answer : FaxClass() ? scenario_.faxDial : scenario_.dial;
  if (!queue.empty()) {
    plan = queue.front();
    queue.pop_front();
  }
  if (dialing) {
    ++record_.dials;
  } else {
    ++record_.answeredCalls;
  }
  std::string text;
  // An empty text counts as given here and means no answer; only nullopt selects the usual one.
  if (plan.answer) {
    text = *plan.answer;
  } else if (dialing && FaxClass()) {
    text = FaxDialAnswer();
  } else if (FaxClass() && FaxCaller()) {
    text = FaxAnswerText();
  } else {
    // A V.253 modem answers a voice call with OK, the "#" set with VCON.
    text = class_ != "8" ? kNoCarrier : V253() ? kOk : kVcon;
  }
  // Set before the early return, so that input can abandon even a call that has no timer.
  callPending_ = true;
  if (text.empty()) {
    Log(LogEntry::Kind::Event, dialing ? "dialling, never answered" : "answering, never done");
    return;  // until the terminal gives up
  }
  callTimer_ = timers_.Add(now + plan.delay, [this, dialing, text](Clock::time_point due) {
    callPending_ = false;
    // Zero means no timer, which keeps AbandonCall from cancelling one that has already run.
    callTimer_ = 0;
    CallAnswered(dialing, text, due);
  });
}

void ModemSession::CallAnswered(bool dialing, const std::string& text, Clock::time_point now) {
  Answer(text, now);
  ringing_ = false;
  // The call state is read from the plan's text, not from what was sent, so quiet mode or a fault
  // does not change it. The match includes the CR LF framing.
  const bool ok = text.find(kOk) != std::string::npos;
  // OK alone does not prove a fax connection, since a hang-up report ends with OK too.
  if (FaxClass()) {
    inFaxCall_ =
        ok && text.find("+FHS:") == std::string::npos && text.find("+FHNG:") == std::string::npos;
    sessionReported_ = false;
    if (dialing) {
      faxRemote_ = RemoteCapabilities(text);
    } else if (inFaxCall_ && FaxCaller()) {
      faxSession_ = SettleFaxSession(incoming_->call.faxSession, LocalFaxCapabilities());
      FaxCallAnswered();
    }
  } else {
    inVoiceCall_ = ok || text.find(kVcon) != std::string::npos;
  }
  if (dialing && inVoiceCall_ && !scenario_.dialDigits.empty()) {
    // Passing a future time shifts the whole series: "12" with a 100 ms delay and 50 ms gap goes
    // out at 100 and 150 ms.
    RunAction(Action::Codes(scenario_.dialDigits, scenario_.dialDigitsGap),
              now + scenario_.dialDigitsDelay);
  }
  if (!dialing && inVoiceCall_) IncomingAnswered(now);
  // Fires whatever the outcome, so a BUSY also releases actions waiting for the answer.
  Fire(dialing ? Anchor::DialAnswer : Anchor::Answer, now);
}

void ModemSession::AbandonCall(Clock::time_point now) {
  // Cancelled first, or the planned answer would still follow the abort text. A call that is never
  // answered has no timer to cancel.
  if (callTimer_ != 0) timers_.Cancel(callTimer_);
  callTimer_ = 0;
  callPending_ = false;
  Log(LogEntry::Kind::Event, "call abandoned");
  Answer(scenario_.dialAbortAnswer, now);
}

}  // namespace zqv::sim
