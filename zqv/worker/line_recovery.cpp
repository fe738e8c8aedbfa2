// A line that heals itself: a modem that stopped answering, or went away, is taken through
// steps until it answers again, and the host is told of the line going down and coming back.

#include <algorithm>

#include "zqv/os/clock.h"
#include "zqv/os/wait_outcome.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

// How long a woken modem has to answer ATH.
constexpr std::int64_t kWakeAnswerMs = 2000;
// DTR stays down this long between the close and the reopen, as a modem wants to see it.
constexpr std::int64_t kDtrDownMs = 500;
// Between tries to open a port whose modem is not back yet (or is held by another program,
// such as ModemManager probing a freshly plugged modem).
constexpr std::int64_t kReopenGapMs = 250;
// Bytes that end a voice receive, then a voice transmit, whichever the modem is stuck in.
constexpr const char* kEndDataPhases = "\x10!\x10\x03";

enum class TRest { Stopped, Over };

}  // namespace

void TFaxModem::NoteAnswer(TWaitOutcome outcome) {
  if (outcome == TWaitOutcome::Done) {
    silentCommands_ = 0;
  } else if (outcome == TWaitOutcome::TimedOut && !FModem->PortGone()) {
    ++silentCommands_;
  }
}

bool TFaxModem::LineNeedsRecovery() const {
  return lineRecoveryMs_ > 0 && lineUp_ && FPortOpen &&
         (silentCommands_ >= 2 || FModem->PortGone());
}

void TFaxModem::PostLine(TLineNotice notice) {
  FWindow.Post(TMessage{notice_queue::UM_LINE, static_cast<std::uint32_t>(notice), 0, {}});
}

bool TFaxModem::Rest(std::int64_t limitMs) {
  // The gone event stays set while the port is closed: only the stop ends a rest early.
  return WaitForOutcome<TRest>({{FStopEvent, TRest::Stopped}}, std::max<std::int64_t>(limitMs, 0),
                               TRest::Over) == TRest::Over;
}

bool TFaxModem::SetUpAgain() {
  // The call went with the line: a modem that kept it off hook (one that ignores DTR, or took
  // a call while it answered nothing) hangs up first.
  Try("ATH");
  // As the last open asked: the requests since may have carried other values.
  FDialect = openDialect_;
  codecPreference_ = openCodecPreference_;
  completion_ = {};
  return InitModem();
}

bool TFaxModem::OpenAgain() {
  try {
    if (!FModem->Open()) return false;
  } catch (...) {
    return false;  // not there yet, or held by another program
  }
  return SetUpAgain();
}

bool TFaxModem::WakeLine() {
  // A modem stuck in a data phase takes the end codes; in command mode they are noise before a
  // command.
  FModem->ForceCommandMode();
  FModem->Send(kEndDataPhases);
  FModem->TakeResponse();
  if (Command("ATH\r", kWakeAnswerMs) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  return SetUpAgain();
}

bool TFaxModem::AwaitModem() {
  const std::int64_t until = MonotonicMs() + lineRecoveryMs_;
  for (;;) {
    if (OpenAgain()) return true;
    FModem->Close();
    const std::int64_t left = until - MonotonicMs();
    if (left <= 0 || !Rest(std::min(left, kReopenGapMs))) return false;
  }
}

void TFaxModem::RecoverLine() {
  const bool gone = FModem->PortGone();
  ForgetCaller();
  callUp_ = false;
  silentCommands_ = 0;
  bool back = false;
  if (!gone) {
    // First the modem as it is; then DTR dropped by closing the port, and the same port opened
    // again, which resets a modem that keeps to DTR.
    back = WakeLine();
    if (!back) {
      FModem->Close();
      back = Rest(kDtrDownMs) && OpenAgain();
    }
  }
  // Last the port's name opened anew until the limit: a modem plugged in again is found under
  // it, whichever device it came back as.
  if (!back && !FStopEvent->IsSet()) {
    FModem->Close();
    back = AwaitModem();
  }
  completion_ = {};
  silentCommands_ = 0;
  if (FStopEvent->IsSet()) return;  // the worker is ending: nothing to tell
  if (back) {
    PostLine(TLineNotice::Back);
    return;
  }
  lineUp_ = false;
  ClosePort();
  PostLine(TLineNotice::Lost);
  FWindow.Post(TMessage{notice_queue::UM_PORTGONE, 0, 0, {}});
}

}  // namespace zqv
