#include <algorithm>

#include "zqv/os/clock.h"
#include "zqv/os/wait_outcome.h"
#include "zqv/protocol/dial_string.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {
constexpr std::int64_t kDigitSliceMs = 60000;
// What woke a digit wait.
enum class TDigitWake { Stop, Code, PortGone, TimedOut };
}  // namespace

bool TFaxModem::InitModem() {
  try {
    // A port whose modem vanished is opened afresh.
    if (!FPortOpen || FModem->PortGone()) {
      FPortOpen = FModem->Open();
      // The worker waits on the link's answers as its threads wait on each other.
      SetWaitSpinMicroseconds(FModem->SpinMicroseconds());
      if (FPortOpen) openFailed_ = false;
    }
    if (!FPortOpen) return false;
    Pause(100);
    if (!SettleDialect() || !SendInitString()) return false;
    ReadIdentity();
    SetCountryOfInstallation();
    if (!SetUpVoiceSet()) return false;
    EnableCallerId();
    return true;
  } catch (const ECommsError& e) {
    // The user learns why the port did not open; the fixed message only when there is no more.
    openFailed_ = true;
    completion_.errorText = e.Detail().empty() ? e.what() : e.Detail();
    return false;
  } catch (...) {
    return false;
  }
}

void TFaxModem::ClosePort() {
  callUp_ = false;
  if (!FPortOpen) return;
  FPortOpen = false;
  try {
    FModem->Close();
  } catch (...) {
  }
}

bool TFaxModem::Answer() {
  if (Command("ATA\r", 3000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  if (!Holds(FLastResponse, "\r\nVCON\r\n") && Holds(FLastResponse, "\r\nRING\r\n")) {
    WaitResponse(6000);
    FLastResponse = ReadResponse();
  }
  callUp_ = Holds(FLastResponse, "\r\nVCON\r\n") || Holds(FLastResponse, "\r\nOK\r\n");
  return callUp_;
}

bool TFaxModem::Dial() {
  // Anything but a dial string could end the dial command and run another one.
  if (!IsDialString(FNumber)) {
    completion_.errorText = kNotADialString;
    return false;
  }
  if (Command("ATD" + FNumber + "\r", 60000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  callUp_ = Holds(FLastResponse, "\r\nVCON\r\n") || Holds(FLastResponse, "\r\nOK\r\n");
  return callUp_;
}

bool TFaxModem::HangUp() {
  if (Command("ATH\r", 2000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  callUp_ = false;
  // The codes of the call that came after the last request are its own: collected now, they
  // cannot tell the next call of a busy or calling tone.
  CollectCodes();
  const bool ok = Holds(FLastResponse, "\r\nOK\r\n");
  const std::string init = voiceSet_->InitFor(InitString());
  if (Command(init + "\r", 1000) == TWaitOutcome::Done) {
    FLastResponse = ReadResponse();
    RestoreVoiceSet();
    // The hang-up, or a reset in the init string, may have turned caller ID off.
    EnableCallerId();
  }
  return ok;
}

bool TFaxModem::WaitDigits() {
  CollectDigits(FTimeout);
  return static_cast<std::int64_t>(FDigits.Size()) >= FMaxDigits;
}

void TFaxModem::CollectDigits(std::int64_t limitMs) {
  TakeDigits();
  std::int64_t remaining = limitMs;
  std::int64_t before = MonotonicMs();
  while (remaining > 0) {
    const TDigitWake wake =
        WaitForOutcome<TDigitWake>({{FStopEvent, TDigitWake::Stop},
                                    {&FModem->FCodeEvent, TDigitWake::Code},
                                    {&FModem->FGoneEvent, TDigitWake::PortGone}},
                                   std::min(remaining, kDigitSliceMs), TDigitWake::TimedOut);
    const std::int64_t now = MonotonicMs();
    remaining -= now - before;
    before = now;
    if (wake == TDigitWake::Stop) break;
    if (wake == TDigitWake::PortGone) break;  // no digit can come, as at the limit
    const std::size_t kept = FDigits.Size();
    // The link sets the event after it stored the codes: a wait that took them just before
    // finds the event set once more with nothing behind it.
    if (wake == TDigitWake::Code && !CollectCodes()) continue;
    // A full store takes no more digits: the wait ends as at its count. Only the codes that
    // came now are searched for the end of input, so a flood of codes costs no rescans.
    if (static_cast<std::int64_t>(FDigits.Size()) >= FMaxDigits || FDigits.Full()) break;
    if (FDigits.HoldsFrom(FEndOfInput, kept)) break;
  }
}

}  // namespace zqv
