#include "zqv/worker/fax_modem.h"

#include <algorithm>
#include <vector>

#include "zqv/os/clock.h"
#include "zqv/os/wait_outcome.h"
#include "zqv/worker/line_recovery.h"

namespace zqv {

namespace {

constexpr std::int64_t kTransferSliceMs = 300000;
constexpr std::int64_t kNoDataMs = 60000;
// On the way out: how long the modem has to leave a data phase (a play first plays what the
// port and the modem hold, seconds at the line's pace), and to answer the hang-up after it.
constexpr std::int64_t kEndDataPhaseMs = 20000;
// How long a receive that is already being ended gets before it is asked to end.
constexpr std::int64_t kReceiveEndingMs = 1000;
constexpr std::int64_t kHangUpMs = 2000;

// Whether the modem has echoed ATH and answered it.
bool HangUpAnswered(std::string_view text) {
  const std::size_t echo = text.rfind("ATH");
  if (echo == std::string_view::npos) return false;
  const std::string_view after = text.substr(echo);
  return Holds(after, "\r\nOK\r\n") || Holds(after, "\r\nERROR\r\n") ||
         Holds(after, "\r\nNO CARRIER\r\n");
}
// Longest wait for a receive's end once its taker has asked for it.
constexpr std::int64_t kEndAfterAbortMs = 2000;

// What woke the idle worker.
enum class TIdleWake { Stop, Ring, Request, PortGone };
// What woke a wait for the end of a data phase.
enum class TTransferWake { Stop, CommandMode, Code, PortGone, Data, TimedOut };
// What woke a wait on the way out.
enum class TExitWake { Answer, Code, PortGone, TimedOut };

}  // namespace

TFaxModem::TFaxModem(TModem& modem, const TEvent& stopEvent, TNoticeWindowHandle window)
    : FModem(&modem),
      FStopEvent(&stopEvent),
      FWindow(std::move(window)),
      voiceSet_(FirstVoiceSet()) {
  activeDialect_ = voiceSet_->Dialect();
}

TFaxModem::~TFaxModem() {
  WaitFor();
}

void TFaxModem::Execute() {
  for (;;) {
    // The gone event stays set until the port opens again, so it is looked at only while the
    // port counts as open: once handled, the worker sleeps until the next request.
    std::vector<TWaitCase<TIdleWake>> cases{{FStopEvent, TIdleWake::Stop},
                                            {&FModem->FRingEvent, TIdleWake::Ring},
                                            {&OwnQueue(), TIdleWake::Request}};
    if (FPortOpen) cases.push_back({&FModem->FGoneEvent, TIdleWake::PortGone});
    const TIdleWake wake = WaitForOutcome(cases, kInfinite, TIdleWake::Stop);
    if (wake == TIdleWake::Ring) {
      Ringing();
    } else if (wake == TIdleWake::Request) {
      // One request a pass, so that a stop or a ring is seen between queued requests.
      if (std::optional<TMessage> message = OwnQueue().Take()) DoOperation(*message);
    } else if (wake == TIdleWake::PortGone) {
      PortWentAway();
    } else {
      break;
    }
  }
  if (FPortOpen) {
    try {
      EndDataPhase();
      FModem->Close();
    } catch (...) {
    }
  }
}

void TFaxModem::PortWentAway() {
  ForgetCaller();
  if (LineNeedsRecovery()) {
    PostLine(TLineNotice::Down);
    RecoverLine();
    return;
  }
  ClosePort();
  FWindow.Post(TMessage{notice_queue::UM_PORTGONE, 0, 0, {}});
}

void TFaxModem::EndDataPhase() {
  const std::uint8_t mode = LinkMode();
  // A transfer that the stop cut short may have ended its data phase already; the call is
  // still to be hung up.
  if (mode == kModeCommand && !stoppedInTransfer_) return;
  // The stop event is set by now, so these waits look at the link alone, each with a limit.
  const auto commandMode = [&](std::int64_t limitMs) {
    const std::int64_t until = MonotonicMs() + limitMs;
    for (;;) {
      FModem->FResponseEvent.Reset();
      FModem->FCodeEvent.Reset();
      if (LinkMode() == kModeCommand) return true;
      const std::int64_t left = until - MonotonicMs();
      if (left <= 0) return false;
      const TExitWake wake =
          WaitForOutcome<TExitWake>({{&FModem->FResponseEvent, TExitWake::Answer},
                                     {&FModem->FCodeEvent, TExitWake::Code},
                                     {&FModem->FGoneEvent, TExitWake::PortGone}},
                                    left, TExitWake::TimedOut);
      if (wake != TExitWake::Answer && wake != TExitWake::Code) return false;
    }
  };
  if (mode == kModeReceive) {
    // A record that was stopped has asked for the end itself; a second ask would reach the
    // modem in command mode, in front of the hang-up.
    if (!commandMode(kReceiveEndingMs)) FModem->AbortReceive();
  } else if (mode == kModeTransmit) {
    FModem->EndTransmitNow();
  }
  // Still in the data phase: a hang-up would be taken as data.
  if (!commandMode(kEndDataPhaseMs)) return;
  // A receive may have been asked to end more than once, and each ask may be answered, so the
  // hang-up's answer is the one that follows its echo: only then has the modem read it.
  FModem->TakeResponse();
  FModem->Send("ATH\r");
  std::string text;
  const std::int64_t until = MonotonicMs() + kHangUpMs;
  for (;;) {
    FModem->FResponseEvent.Reset();
    text += FModem->TakeResponse();
    if (HangUpAnswered(text)) return;
    const std::int64_t left = until - MonotonicMs();
    if (left <= 0) return;
    const TExitWake wake = WaitForOutcome<TExitWake>(
        {{&FModem->FResponseEvent, TExitWake::Answer}, {&FModem->FGoneEvent, TExitWake::PortGone}},
        left, TExitWake::TimedOut);
    if (wake != TExitWake::Answer) return;
  }
}

bool TFaxModem::Post(std::uint32_t number, TRequest request) {
  FReady = false;
  return Queue()->Post(TMessage{number, 0, 0, {}, std::move(request)});
}

void TFaxModem::DoOperation(TMessage& message) {
  // The outcome starts empty: it says what this request did, never an earlier one.
  completion_ = {};
  if (auto* request = std::any_cast<TRequest>(&message.Payload)) {
    // What an open asks for holds for the hang-ups after it.
    if (message.Message == worker_queue::UM_INIT) {
      callerIdReporting_ = request->callerIdReporting;
      country_ = request->country;
      quirksOn_ = request->quirks;
      lineRecoveryMs_ = request->lineRecoveryMs;
      openDialect_ = request->dialect;
      openCodecPreference_ = request->codecPreference;
      silentCommands_ = 0;
    }
    TakeRequest(*request);
  } else {
    TRequest none;
    TakeRequest(none);
  }
  DoOperation(message.Message);
}

void TFaxModem::TakeRequest(TRequest& request) {
  FNumber = std::move(request.number);
  FTimeout = request.timeout;
  FMaxDigits = request.maxDigits;
  FEndOfInput = std::move(request.endOfInput);
  if (request.data) SetTransmitData(*request.data);
  FDialect = request.dialect;
  FFile = std::move(request.file);
  FLocalId = std::move(request.localId);
  FFaxClass = request.faxClass;
  FFaxEcm = request.faxEcm;
  fileExisting_ = request.fileExisting;
  codecPreference_ = request.codecPreference;
  imaOrder_ = request.imaOrder;
}

void TFaxModem::DoOperation(std::uint32_t number) {
  FReady = false;
  bool result = false;
  try {
    switch (number) {
      case worker_queue::UM_INIT:
        result = InitModem();
        break;
      case worker_queue::UM_CLOSE:
        ForgetCaller();
        ClosePort();
        break;
      case worker_queue::UM_RECORD:
        result = RecordFile();
        break;
      case worker_queue::UM_PLAY:
        result = Play();
        break;
      case worker_queue::UM_ANSWER:
        farEndHungUp_ = false;
        faxCalling_ = false;
        result = Answer();
        break;
      case worker_queue::UM_HANGUP:
        ForgetCaller();
        class1_.reset();
        result = HangUp();
        // Cleared once the call's last codes are in (HangUp collects them).
        farEndHungUp_ = false;
        faxCalling_ = false;
        break;
      case worker_queue::UM_GETDTMF:
        result = WaitDigits();
        break;
      case worker_queue::UM_DIAL:
        farEndHungUp_ = false;
        faxCalling_ = false;
        result = Dial();
        break;
      case worker_queue::UM_FAXDIAL:
        result = FaxDial();
        break;
      case worker_queue::UM_FAXSEND:
        result = FaxSend();
        break;
      case worker_queue::UM_FAXANSWER:
        result = FaxAnswer();
        break;
      case worker_queue::UM_FAXRECEIVE:
        result = FaxReceive();
        break;
      default:
        break;
    }
  } catch (...) {
    // A failing routine fails its request; the worker goes on.
    result = false;
  }
  // Every wait ends at once while the port is gone, so each request but the open fails at once
  // until the port is opened again; the text says why. An open that failed has said why itself.
  const bool openSaidWhy = number == worker_queue::UM_INIT && openFailed_;
  if (!result && number != worker_queue::UM_CLOSE && FModem->PortGone() && !openSaidWhy) {
    completion_.errorText = kPortGoneText;
  }
  if (number == worker_queue::UM_INIT) lineUp_ = result;
  if (number == worker_queue::UM_CLOSE) lineUp_ = false;
  // A line that an open brought up and that stopped answering under this request is brought
  // back once its completion is out; the request fails and says why.
  const bool recover =
      number != worker_queue::UM_INIT && number != worker_queue::UM_CLOSE && LineNeedsRecovery();
  if (recover && !result && !FModem->PortGone()) completion_.errorText = kLineDownText;
  // A port that went away is closed before the completion, which then finds it closed.
  if (!recover && FPortOpen && FModem->PortGone()) {
    ForgetCaller();
    ClosePort();
  }
  completion_.result = result;
  completion_.remoteId = remoteId_;
  completion_.pagesReceived = pagesReceived_;
  FReady = true;
  if (recover) PostLine(TLineNotice::Down);
  FWindow.Post(TMessage{notice_queue::UM_COMPLETE, 0, 0, {}, completion_});
  if (recover) RecoverLine();
}

std::string TFaxModem::ReadResponse() {
  std::string text = FModem->TakeResponse();
  // A call that rings while a command runs: its RING and caller-ID lines come in the command's
  // answer, and are the ring's as well. While a call is up they are a second caller's.
  if (!CallWaiting(text) && (Holds(text, "RING") || ParseCallerId(text))) {
    ringText_ += text;
    if (ringText_.size() > kRingTextLimit) ringText_.erase(0, ringText_.size() - kRingTextLimit);
  }
  if (FWindow && !text.empty()) {
    TBlock block(text.begin(), text.end());
    FWindow.Post(TMessage{notice_queue::UM_RESPONSE, text.size(), 0, std::move(block)});
  }
  return text;
}

TWaitOutcome TFaxModem::Command(const std::string& text, std::int64_t limitMs) {
  FModem->FResponseEvent.Reset();
  FModem->Send(text);
  return AwaitResponse(limitMs);
}

TWaitOutcome TFaxModem::WaitResponse(std::int64_t limitMs) {
  FModem->FResponseEvent.Reset();
  return AwaitResponse(limitMs);
}

TWaitOutcome TFaxModem::AwaitResponse(std::int64_t limitMs) {
  // A vanished port ends the wait as its limit would.
  const TWaitOutcome outcome =
      WaitForOutcome<TWaitOutcome>({{FStopEvent, TWaitOutcome::Stopped},
                                    {&FModem->FResponseEvent, TWaitOutcome::Done},
                                    {&FModem->FGoneEvent, TWaitOutcome::TimedOut}},
                                   std::max<std::int64_t>(limitMs, 0), TWaitOutcome::TimedOut);
  FModem->FResponseEvent.Set();
  NoteAnswer(outcome);
  return outcome;
}

bool TFaxModem::Pause(std::int64_t limitMs) {
  return WaitForOutcome<TWaitOutcome>(
             {{FStopEvent, TWaitOutcome::Stopped}, {&FModem->FGoneEvent, TWaitOutcome::TimedOut}},
             limitMs, TWaitOutcome::TimedOut) == TWaitOutcome::Stopped;
}

std::uint8_t TFaxModem::LinkMode() const {
  return FModem->LinkMode();
}

std::size_t TFaxModem::ReceivedSize() const {
  return FModem->ReceivedSize();
}

bool TFaxModem::CollectCodes() {
  FModem->FCodeEvent.Reset();
  const std::string codes = FModem->TakeCodes();
  sliceEnded_ = false;
  for (const char code : codes) {
    const CodeMeaning meaning = voiceSet_->MeaningOf(code);
    if (meaning.ignored) continue;
    sliceEnded_ = sliceEnded_ || meaning.endsRecordSlice;
    if (meaning.farEndHungUp) farEndHungUp_ = true;
    if (meaning.faxCalling) faxCalling_ = true;
    // A busy tone cuts the data phase short; the code is kept after that, so whoever sees it
    // knows the data phase is already ending.
    if (meaning.endsTransfer) {
      if (LinkMode() == kModeReceive) {
        FModem->AbortReceive();
      } else {
        FModem->EndTransmitNow();
      }
    }
    if (meaning.key) FDigits.Append(code);
  }
  return !codes.empty();
}

TWaitOutcome TFaxModem::WaitTransfer(std::int64_t limitMs, bool voiceEvents,
                                     const TReceiveSink& sink) {
  TWaitOutcome result = TWaitOutcome::Done;
  std::int64_t remaining = limitMs;
  std::int64_t before = MonotonicMs();
  std::vector<TWaitCase<TTransferWake>> waits = {
      {FStopEvent, TTransferWake::Stop},
      {&FModem->FCommandModeEvent, TTransferWake::CommandMode},
      {&FModem->FCodeEvent, TTransferWake::Code},
      {&FModem->FGoneEvent, TTransferWake::PortGone}};
  if (sink) waits.push_back({&FModem->FDataEvent, TTransferWake::Data});
  bool taking = true;
  const auto drain = [&] {
    if (!sink) return;
    FModem->FDataEvent.Reset();
    const std::string data = FModem->TakeReceived();
    if (data.empty() || sink(data) || !taking) return;
    taking = false;
    if (LinkMode() == kModeReceive) FModem->AbortReceive();
    remaining = std::min(remaining, kEndAfterAbortMs);
  };
  while (remaining > 0) {
    const std::size_t size0 = ReceivedSize();
    const TTransferWake wake =
        WaitForOutcome(waits, std::min(remaining, kTransferSliceMs), TTransferWake::TimedOut);
    const std::int64_t now = MonotonicMs();
    const std::int64_t elapsed = now - before;
    before = now;
    bool last = ReceivedSize() == size0 && LinkMode() == kModeReceive && elapsed >= kNoDataMs;
    remaining -= elapsed;
    if (wake == TTransferWake::Stop) {
      result = TWaitOutcome::Stopped;
      stoppedInTransfer_ = true;
      last = true;
    } else if (wake == TTransferWake::CommandMode) {
      result = TWaitOutcome::Done;
      last = true;
    } else if (wake == TTransferWake::Data) {
      drain();
      result = TWaitOutcome::TimedOut;  // should the limit come before the end
      continue;
    } else if (wake == TTransferWake::Code) {
      CollectCodes();
      if (voiceEvents && LinkMode() == kModeReceive && CodeEndsReceive()) {
        result = TWaitOutcome::Done;
        last = true;
      }
    } else {
      result = TWaitOutcome::TimedOut;
      // The port went away: nothing more can end the phase, so this is its limit.
      if (wake == TTransferWake::PortGone) last = true;
    }
    if (last) break;
  }
  drain();
  FModem->FCommandModeEvent.Set();
  return result;
}

bool TFaxModem::CodeEndsReceive() const {
  return voiceSet_->EndsReceive(FDigits, sliceEnded_);
}

std::string TFaxModem::TakeDigits() {
  return FDigits.Take();
}

void TFaxModem::SetInitString(const std::string& text) {
  std::lock_guard guard(initLock_);
  FInitString = text;
}

std::string TFaxModem::InitString() const {
  std::lock_guard guard(initLock_);
  return FInitString;
}

std::string TFaxModem::Digits() const {
  return FDigits.Copy();
}

void TFaxModem::SetTransmitData(TMemoryStream& stream) {
  TMemoryStream& data = FModem->FTransmitData;
  data.Clear();
  stream.SetPosition(0);
  data.CopyFrom(stream, stream.Size());
  data.SetPosition(0);
}

void TFaxModem::SetPort(std::int32_t number) {
  FModem->SetPortName("COM" + std::to_string(number));
}

}  // namespace zqv
