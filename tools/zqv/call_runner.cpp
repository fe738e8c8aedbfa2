#include "tools/zqv/call_runner.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "tools/zqv/fax_conversion.h"
#include "tools/zqv/heard_codes.h"
#include "tools/zqv/media_files.h"
#include "tools/zqv/ports_folder.h"
#include "tools/zqv/progress.h"
#include "tools/zqv/result_code.h"
#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

using std::chrono::milliseconds;

// The longest each operation of the component waits, in milliseconds on the layer's scale.
// An open of the ITU set: two probes, the init string and four set-up commands.
constexpr std::int64_t kOpenMs = 100 + 7 * 1000;
constexpr std::int64_t kDialMs = 60000;
constexpr std::int64_t kHangUpMs = 2000 + 1000;
constexpr std::int64_t kPlayEndsMs = 1000 + 1000;  // CONNECT, then VCON after the data
constexpr std::int64_t kFaxDialMs = 500 + 500 + 70000;
constexpr std::int64_t kFaxConnectMs = 60000;
constexpr std::int64_t kAnswerMs = 3000 + 6000;
constexpr std::int64_t kRecordEndsMs = 200 + 5000 + 2000;  // pause, CONNECT, then the end
// Longer than any pause between two rings of one call: after it, a ring is a new call's.
constexpr std::int64_t kRingGapMs = 10000;
// Beyond an operation's own limits: a request that has not completed by then never will.
constexpr milliseconds kCompletionSlack{5000};
// How long a stopped transfer gets to end on the way out: the modem plays what it holds first.
constexpr milliseconds kTransferGrace{10000};
constexpr milliseconds kProgressEvery{200};
constexpr const char* kConnect = "\r\nCONNECT\r\n";

// The steps whose failure the modem explains with a result code (BUSY, NO CARRIER, ...).
bool EndsWithResultCode(StepKind kind) {
  return kind == StepKind::Dial || kind == StepKind::Fax || kind == StepKind::Answer ||
         kind == StepKind::FaxAnswer || kind == StepKind::FaxReceive;
}

milliseconds Real(std::int64_t layerMs) {
  return milliseconds(zqv::RealMs(layerMs));
}

bool Written(const std::string& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::string Quoted(const std::string& text) {
  return "\"" + zqv::PrintableText(text) + "\"";
}

std::int32_t PlayLimit(const Step& step, milliseconds expected) {
  if (step.limitMs) return *step.limitMs;
  // Our own limit covers the whole length at the line's pace, whatever the time scale.
  const std::int64_t limit = (expected.count() + kPlaySlackMs) * zqv::TimeScale();
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(limit, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CallRunner::CallRunner(MakeModem makeModem, Console& console, MessagePump& pump, FarEnd* farEnd)
    : makeModem_(std::move(makeModem)), console_(console), pump_(pump), farEnd_(farEnd) {
  Attach();
}

void CallRunner::Attach() {
  modem_.reset();  // its end ends a request that still runs and closes the port
  requested_ = completed_ = 0;
  transferRunning_ = false;
  modem_ = makeModem_();
  modem_->SetOnComplete([this](zqv::TObject*) {
    modem_->TakeOperation();
    ++completed_;
    transferRunning_ = false;
  });
  modem_->SetOnResponse([this](zqv::TObject*) {
    const std::string text = modem_->GetResponse();
    if (text.empty()) return;
    responded_ = true;
    heardModem_ = true;
    stepResponses_ += text;
    if (text.find(kConnect) != std::string::npos) transferStart_ = Clock::now();
    Print("modem: " + zqv::PrintableText(text));
  });
  // Always told, quiet or not: a line that heals itself is news for whoever runs the machine.
  modem_->SetOnLine([this](zqv::TObject*) {
    const zqv::TLineState state = modem_->LineState();
    console_.Note(state == zqv::TLineState::Down ? "zqv: line down: the modem stopped answering "
                                                   "or went away; bringing it back"
                  : state == zqv::TLineState::Up ? "zqv: line back"
                                                 : "zqv: line lost: the modem did not come back");
  });
  modem_->SetOnRing([this](zqv::TObject*) {
    ++rings_;
    const Clock::time_point now = Clock::now();
    callRings_ = lastRing_ && now - *lastRing_ <= Real(kRingGapMs) ? callRings_ + 1 : 1;
    lastRing_ = now;
    const std::string& number = modem_->CallerNumber();
    Print(number.empty() ? std::string("ring") : "ring, caller " + Quoted(number));
  });
}

CallRunner::Outcome CallRunner::Run(const std::vector<Step>& steps) {
  std::optional<std::int32_t> stopAfterMs;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::size_t number = i + 1;
    ++stepsOfCall_;
    if (pump_.TakePendingSignal()) {
      return {Outcome::End::Interrupted, number, pump_.Signal(), {}};
    }
    const Step& step = steps[i];
    if (farEnd_) {
      // A far end that calls in must not ring while the port is still being opened and set
      // up: the step's own open comes first (WaitRing opens the port when no step has).
      const bool rings = step.kind == StepKind::WaitRing || step.kind == StepKind::FaxReceive;
      if (rings && !modem_->IsPortOpen() &&
          Request([&] { modem_->OpenPort(true); }, kOpenMs) == Await::Interrupted) {
        return {Outcome::End::Interrupted, number, pump_.Signal(), {}};
      }
      farEnd_->StepStarting(step);
    }
    responded_ = false;
    stepResponses_.clear();
    StepResult result;
    try {
      result = RunStep(step, stopAfterMs);
    } catch (const std::exception& e) {
      // The step failed; Finish still hangs up and closes, as after any failed step.
      result.ok = false;
      result.threw = true;
      result.error = e.what();
    }
    stopAfterMs = step.kind == StepKind::StopAfter ? step.limitMs : std::nullopt;
    Report(call_ > 0 ? stepsOfCall_ : number, step, result);
    if (result.end == Await::Interrupted)
      return {Outcome::End::Interrupted, number, pump_.Signal(), {}};
    if (!result.ok) return {Outcome::End::StepFailed, number, 0, result.error.value_or("")};
  }
  return {};
}

CallRunner::StepResult CallRunner::RunStep(const Step& step,
                                           std::optional<std::int32_t> stopAfterMs) {
  StepResult result;
  switch (step.kind) {
    case StepKind::Open:
      result.end = Request([&] { modem_->OpenPort(true); }, kOpenMs);
      result.ok = Succeeded();
      ReportOpen(result);
      break;
    case StepKind::Close:
      result.end = Request([&] { modem_->OpenPort(false); }, 0);
      // Closing sets no result of its own: it succeeded when the port is closed.
      result.ok = !modem_->IsPortOpen();
      if (result.ok) callUp_ = false;
      break;
    case StepKind::Dial:
      callUp_ = true;
      result.end = Request([&] { modem_->Dial(step.number); }, kDialMs);
      result.ok = Succeeded();
      break;
    case StepKind::HangUp:
      result.end = Request([&] { modem_->HangUp(); }, kHangUpMs);
      result.ok = Succeeded();
      if (result.ok) callUp_ = false;
      break;
    case StepKind::Dtmf: {
      const std::int32_t limit = step.limitMs.value_or(kDefaultDtmfMs);
      result.end = Request([&] { modem_->WaitDTMF(step.count, limit); }, limit);
      result.ok = Succeeded();
      break;
    }
    case StepKind::Play: {
      const milliseconds expected = VoiceFilesLength(step.ComponentFiles());
      const std::int32_t limit = PlayLimit(step, expected);
      const Transfer transfer{"play", expected, stopAfterMs};
      result.end = Request([&] { modem_->PlayFiles(step.ComponentFiles(), limit); },
                           kPlayEndsMs + limit, &transfer);
      result.ok = Succeeded();
      break;
    }
    case StepKind::StopAfter:
      result.ok = true;
      break;
    case StepKind::Fax:
      result = Fax(step, stopAfterMs);
      break;
    case StepKind::WaitRing:
      result = WaitRing(step);
      break;
    case StepKind::FaxReceive:
      result = FaxReceive(step);
      break;
    case StepKind::Answer:
      callUp_ = true;
      result.end = Request([&] { modem_->Answer(); }, kAnswerMs);
      result.ok = Succeeded();
      break;
    case StepKind::Record:
      result = Record(step);
      break;
    case StepKind::FaxAnswer:
      result = AnswerFax(step);
      break;
  }
  if (result.end == Await::TimedOut) {
    console_.Note("zqv: the modem did not complete '" + step.Text() + "' in time");
    result.ok = false;
  }
  return result;
}

void CallRunner::ReportOpen(StepResult& result) {
  if (result.end != Await::Completed) return;
  if (modem_->Dialect() != zqv::TDialect::Hash) {
    // Only these opens judge the modem's answers; the "#" set's open takes any answer.
    if (!result.ok && modem_->IsPortOpen()) result.error = modem_->ErrorText();
  } else if (result.ok && stepResponses_.find("\r\nERROR\r\n") != std::string::npos) {
    console_.Note(
        "zqv: warning: the modem answered the init string with ERROR; voice steps "
        "may fail (try --dialect auto)");
  }
  if (!result.ok) return;
  const bool itu = modem_->ActiveDialect() == zqv::TDialect::V253;
  console_.Note(std::string("zqv: voice command set ") + (itu ? "V.253" : "\"#\"") + ", codec " +
                zqv::PrintableText(modem_->VoiceCodec()));
}

CallRunner::StepResult CallRunner::Fax(const Step& step, std::optional<std::int32_t> stopAfterMs) {
  StepResult result;
  callUp_ = true;
  result.end = Request([&] { modem_->FaxDial(step.number); }, kFaxDialMs);
  result.ok = result.end == Await::Completed && Succeeded();
  if (result.ok) {
    const std::int32_t limit = step.limitMs.value_or(kDefaultFaxMs);
    const Transfer transfer{"fax page", FaxFilesLength(step.ComponentFiles()), stopAfterMs};
    result.end = Request([&] { modem_->SendFaxFiles(step.ComponentFiles(), limit); },
                         kFaxConnectMs + limit, &transfer);
    result.ok = Succeeded();
  }
  if (!result.ok && result.end == Await::Completed) result.error = modem_->ErrorText();
  return result;
}

CallRunner::StepResult CallRunner::WaitRing(const Step& step) {
  StepResult result;
  // A modem that goes away closes the port, and the notice of it wakes the pump: nothing can
  // ring any more.
  const auto gone = [&] { return !modem_->IsPortOpen() && modem_->PortGone(); };
  const auto portGone = [&](MessagePump::End end) {
    result.error = zqv::kPortGoneText;
    result.end = end == MessagePump::End::Interrupted ? Await::Interrupted : Await::Completed;
    return result;
  };
  if (gone()) return portGone(MessagePump::End::Done);
  // Nothing rings on a closed port: a call that begins with the ring opens it first.
  if (!modem_->IsPortOpen()) {
    result.end = Request([&] { modem_->OpenPort(true); }, kOpenMs);
    if (result.end != Await::Completed || !modem_->IsPortOpen()) return result;
  }
  const int wanted = std::max(step.count, 1);
  const auto deadline = Clock::now() + Real(step.limitMs.value_or(kDefaultRingMs));
  const int before = rings_;
  auto end =
      pump_.Until([&] { return gone() || (rings_ > before && callRings_ >= wanted); }, deadline);
  if (gone()) return portGone(end);
  // The caller ID comes after the first ring: one more ring brings it, if the modem sends one.
  if (end == MessagePump::End::Done && modem_->CallerNumber().empty()) {
    const int seen = rings_;
    const auto more =
        pump_.Until([&] { return gone() || rings_ > seen; }, Clock::now() + Real(kRingGapMs));
    if (gone()) return portGone(more);
    if (more == MessagePump::End::Interrupted) end = more;
  }
  result.ok = end == MessagePump::End::Done;
  result.end = end == MessagePump::End::Interrupted ? Await::Interrupted : Await::Completed;
  return result;
}

CallRunner::StepResult CallRunner::FaxReceive(const Step& step) {
  Step ring;
  ring.kind = StepKind::WaitRing;
  StepResult result = WaitRing(ring);
  if (!result.ok) return result;
  result = AnswerFax(step);
  if (result.end == Await::Completed && modem_->PagesReceived() > 0 &&
      Written(modem_->WrittenFile())) {
    console_.Out("zqv: " + std::to_string(modem_->PagesReceived()) + " page(s) from " +
                 Quoted(modem_->RemoteId()) + " in " + modem_->WrittenFile());
  }
  return result;
}

CallRunner::StepResult CallRunner::AnswerFax(const Step& step) {
  StepResult result;
  callUp_ = true;
  result.end = Request([&] { modem_->FaxAnswer(); }, kFaxDialMs);
  result.ok = result.end == Await::Completed && Succeeded();
  if (result.ok) {
    const std::int32_t limit = step.limitMs.value_or(kDefaultFaxMs);
    result.end = Request([&] { modem_->ReceiveFaxPages(step.ComponentFiles(), limit); },
                         kFaxConnectMs + limit);
    result.ok = Succeeded();
    NoteUnwritten(step, result);
    if (result.ok && result.end == Await::Completed && step.pdf) WritePdf(result);
  }
  if (!result.ok && result.end == Await::Completed) result.error = modem_->ErrorText();
  return result;
}

CallRunner::StepResult CallRunner::Record(const Step& step) {
  StepResult result;
  const std::int32_t limit = step.count * 1000;
  const Transfer transfer{"record", std::chrono::seconds(step.count), std::nullopt};
  result.end =
      Request([&] { modem_->RecordFile(step.files, limit); }, kRecordEndsMs + limit, &transfer);
  result.ok = Succeeded();
  NoteUnwritten(step, result);
  if (!result.ok && result.end == Await::Completed && !modem_->ErrorText().empty()) {
    result.error = modem_->ErrorText();
  }
  return result;
}

void CallRunner::WritePdf(StepResult& result) {
  try {
    const std::string pdf = WriteReceivedPdf(modem_->WrittenFile(), modem_->FileExisting());
    console_.Note("zqv: the pages also in " + pdf);
  } catch (const std::exception& e) {
    result.ok = false;
    result.error = std::string("no PDF: ") + e.what();
  }
}

void CallRunner::NoteUnwritten(const Step& step, StepResult& result) {
  if (!result.ok || result.end != Await::Completed || Written(modem_->WrittenFile())) return;
  // What the modem brought never reached the disk: the receive did not succeed.
  result.ok = false;
  result.error = "the file '" + step.files + "' was not written";
}

void CallRunner::Print(const std::string& line) {
  if (quiet_) {
    console_.Note(line);
  } else {
    console_.Out(line);
  }
}

CallRunner::Await CallRunner::Request(const std::function<void()>& post, std::int64_t limitMs,
                                      const Transfer* transfer) {
  transferStart_.reset();
  transferRunning_ = transfer != nullptr;
  const std::size_t target = ++requested_;
  try {
    post();
  } catch (...) {
    // Nothing was requested: nothing runs that Finish would wait for.
    --requested_;
    transferRunning_ = false;
    throw;
  }
  const auto deadline = Clock::now() + Real(limitMs) + kCompletionSlack;
  bool stopped = false;
  MessagePump::WakeFn wake;
  if (transfer) {
    wake = [&](Clock::time_point now) -> std::optional<Clock::time_point> {
      if (!transferStart_) return std::nullopt;
      std::optional<Clock::time_point> next;
      if (transfer->stopAfterMs && !stopped) {
        const auto stopAt = *transferStart_ + Real(*transfer->stopAfterMs);
        if (now >= stopAt) {
          modem_->Stop();
          stopped = true;
        } else {
          next = stopAt;
        }
      }
      if (console_.ShowsStatus()) {
        const auto elapsed = std::chrono::duration_cast<milliseconds>(now - *transferStart_);
        console_.Status(ProgressLine(transfer->label, elapsed, transfer->expected));
        next = next ? std::min(*next, now + kProgressEvery) : now + kProgressEvery;
      }
      return next;
    };
  }
  const auto end = pump_.Until([&] { return completed_ >= target; }, deadline, wake);
  console_.ClearStatus();
  switch (end) {
    case MessagePump::End::Done:
      return Await::Completed;
    case MessagePump::End::TimedOut:
      return Await::TimedOut;
    case MessagePump::End::Interrupted:
      return Await::Interrupted;
  }
  return Await::TimedOut;
}

void CallRunner::Report(std::size_t number, const Step& step, const StepResult& result) {
  std::string outcome = result.end == Await::Interrupted ? "interrupted"
                        : result.ok                      ? "ok"
                                                         : "failed";
  if (!result.ok && result.end != Await::Interrupted && EndsWithResultCode(step.kind)) {
    if (const auto code = CallEndingCode(stepResponses_)) outcome += " (" + *code + ")";
  }
  const HeardCodes heard = SplitHeardCodes(modem_->GetDTMF());
  lastKeys_ = heard.keys;
  std::string line = (call_ > 0 ? "call " + std::to_string(call_) + ", step " : "step ") +
                     std::to_string(number) + " " + step.Text() + ": " + outcome + ", digits " +
                     Quoted(heard.keys);
  if (!heard.tones.empty()) line += ", heard " + TonesText(heard.tones);
  if (step.kind == StepKind::WaitRing && !modem_->CallerNumber().empty()) {
    line += ", caller " + Quoted(modem_->CallerNumber()) + ", name " + Quoted(modem_->CallerName());
  }
  if (result.error) line += ", error " + Quoted(*result.error);
  Print(line);
  if (result.ok || result.end == Await::Interrupted || result.threw) return;
  const int com = modem_->CommPort();
  if (step.kind == StepKind::Open && !modem_->IsPortOpen()) {
    const std::string why = zqv::PrintableText(modem_->ErrorText());
    console_.Note("zqv: port COM" + std::to_string(com) +
                  " could not be opened: " + (why.empty() ? OpenFailureReason(com) : why));
  } else if (step.kind == StepKind::Dtmf && result.end == Await::Completed) {
    console_.Note("zqv: fewer than " + std::to_string(step.count) + " digits came in " +
                  std::to_string(step.limitMs.value_or(kDefaultDtmfMs)) + " ms" +
                  (responded_ ? "" : " (and no response from the modem)"));
  } else if (!responded_ && step.kind == StepKind::Dial && heardModem_) {
    // The modem answered before and took the dial: the silence is the far end's.
    console_.Note("zqv: no answer from the far end in " + std::to_string(kDialMs / 1000) + " s");
  } else if (!responded_ && step.kind != StepKind::WaitRing && step.kind != StepKind::FaxReceive) {
    console_.Note("zqv: no response from the modem on " + PortDescription(com) +
                  "; is a modem there? 'zqv ports' lists the ports, --port N picks one");
  }
}

CallRunner::Outcome CallRunner::WaitRingingEnds() {
  for (;;) {
    const int seen = rings_;
    const auto end = pump_.Until([&] { return rings_ > seen || !modem_->IsPortOpen(); },
                                 Clock::now() + Real(kRingGapMs));
    if (end == MessagePump::End::Interrupted) {
      return {Outcome::End::Interrupted, 0, pump_.Signal(), {}};
    }
    if (rings_ == seen) return {};
  }
}

void CallRunner::Finish() {
  if (completed_ < requested_ && transferRunning_) {
    modem_->Stop();
    console_.Note("zqv: stopping the transfer (Ctrl-C again to quit at once)");
    const auto end =
        pump_.Until([&] { return completed_ >= requested_; }, Clock::now() + kTransferGrace);
    if (end == MessagePump::End::Interrupted) return;
  }
  if (completed_ < requested_) {
    // Nothing but the component's end cuts a dial or a digit wait short; a fresh component
    // on the same port then hangs up.
    Attach();
    if (!callUp_) return;
    const Await end = Request([&] { modem_->OpenPort(true); }, kOpenMs);
    const bool open = end == Await::Completed && modem_->IsPortOpen();
    Print(std::string("on the way out, open: ") + (open ? "ok" : "failed"));
    if (!open) return;
  }
  if (!modem_->IsPortOpen()) return;
  if (callUp_) {
    const Await end = Request([&] { modem_->HangUp(); }, kHangUpMs);
    Print(std::string("on the way out, hangup: ") +
          (end == Await::Completed && Succeeded() ? "ok" : "failed"));
    if (end != Await::Completed) return;
    callUp_ = false;
  }
  const Await end = Request([&] { modem_->OpenPort(false); }, 0);
  Print(std::string("on the way out, close: ") +
        (end == Await::Completed && !modem_->IsPortOpen() ? "ok" : "failed"));
}

}  // namespace zqv::cli
