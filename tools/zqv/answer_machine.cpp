#include "tools/zqv/answer_machine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "tools/zqv/call_naming.h"
#include "tools/zqv/exit_status.h"
#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// A GSM 6.10 WAV holds 1625 bytes a second after its 60-byte header.
std::string MessageOutcome(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return "no message";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s",
                static_cast<double>(size > 60 ? size - 60 : 0) / 1625.0);
  return "message " + path + ", " + seconds;
}

Step MakeStep(StepKind kind) {
  Step step;
  step.kind = kind;
  return step;
}

// The fax of a call the answer machine took: its file, pages and caller, and why it ended early.
std::string FaxOutcome(const zqv::TZQV& modem, const std::string& path, bool ok) {
  const std::int32_t pages = modem.PagesReceived();
  const std::string error = ok ? std::string() : zqv::PrintableText(modem.ErrorText());
  if (pages <= 0 || !Exists(path)) return "no fax" + (error.empty() ? "" : ": " + error);
  std::string outcome =
      "fax " + path + ", " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (!modem.RemoteId().empty())
    outcome += " from \"" + zqv::PrintableText(modem.RemoteId()) + "\"";
  if (!error.empty()) outcome += ", " + error;
  return outcome;
}

}  // namespace

namespace {

using End = CallRunner::Outcome::End;

// How one call ended: what to print for it, or the exit status when a signal ended it (the
// call was hung up and its line printed then).
struct CallEnd {
  std::string outcome;
  std::optional<int> status;
};

int SignalStatus(const CallRunner::Outcome& o) {
  return kExitSignalBase + o.signal;
}

CallEnd Said(std::string outcome) {
  return {std::move(outcome), std::nullopt};
}

CallEnd Interrupted(const CallRunner::Outcome& o) {
  return {{}, SignalStatus(o)};
}

// Answers the ringing call, greets the caller and keeps the message or the fax.
CallEnd TakeCall(const MachineOptions& machine, CallRunner& runner, Console& console, int call,
                 const Caller& caller) {
  CallRunner::Outcome o = runner.Run({MakeStep(StepKind::Answer)});
  if (o.end == End::Interrupted) return Interrupted(o);
  if (o.end != End::Done) return Said("could not answer");
  Step greeting = MakeStep(StepKind::Play);
  greeting.files = machine.greeting;
  o = runner.Run({greeting});
  if (o.end == End::Interrupted) return Interrupted(o);
  if (runner.Modem().FarEndHungUp()) return Said("hung up during the greeting");
  std::string outcome;
  bool fax = runner.Modem().FaxCalling();
  if (!fax && o.end != End::Done) {
    return Said("the greeting failed" +
                (o.error.empty() ? "" : ": " + zqv::PrintableText(o.error)));
  }
  if (!fax) {
    Step record = MakeStep(StepKind::Record);
    record.files = MessagePath(machine.messages, caller.number);
    record.count = machine.maxSeconds;
    o = runner.Run({record});
    // The record ends with what came; it is kept, then the call is hung up.
    if (o.end == End::Interrupted) runner.Finish();
    // The component took the first free name: "-2", "-3", ... when that one was taken.
    const std::string message = runner.Modem().WrittenFile();
    // A fax machine's calling tone ended the record: what came is no message.
    fax = runner.Modem().FaxCalling();
    if (fax && !message.empty()) {
      std::error_code ec;
      fs::remove(message, ec);
    }
    if (o.end == End::Interrupted) {
      console.Out(CallLine(call, caller, fax ? "no fax" : MessageOutcome(message)));
      return Interrupted(o);
    }
    outcome = MessageOutcome(message);
  }
  if (fax) {
    Step take = MakeStep(StepKind::FaxAnswer);
    take.files = MessagePath(machine.messages, caller.number, ".tif");
    take.pdf = machine.faxPdf;
    o = runner.Run({take});
    if (o.end == End::Interrupted) {
      // The pages that came are written once the request ends; then the call is hung up.
      runner.Finish();
      const std::string pages = runner.Modem().WrittenFile();
      console.Out(
          CallLine(call, caller, Exists(pages) ? "fax " + pages + ", cut short" : "no fax"));
      return Interrupted(o);
    }
    outcome = FaxOutcome(runner.Modem(), runner.Modem().WrittenFile(), o.end == End::Done);
  }
  return Said(outcome);
}

}  // namespace

int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console) {
  runner.SetQuiet(true);
  CallRunner::Outcome o = runner.Run({MakeStep(StepKind::Open)});
  if (o.end == End::Interrupted) return SignalStatus(o);
  if (o.end != End::Done) {
    console.Note("zqv: answer-machine: the modem could not be opened");
    return StepFailureStatus(1);
  }
  for (int call = 1;; ++call) {
    runner.SetCall(call);
    Step ring = MakeStep(StepKind::WaitRing);
    ring.count = machine.rings;
    ring.limitMs = std::numeric_limits<std::int32_t>::max();
    ring.untilCall = true;
    o = runner.Run({ring});
    if (o.end == End::Interrupted) return SignalStatus(o);
    if (o.end != End::Done) {
      if (!runner.Modem().IsPortOpen()) return StepFailureStatus(1);
      --call;  // no call came
      continue;
    }
    const Caller caller{runner.Modem().CallerNumber(), runner.Modem().CallerName(),
                        runner.Modem().CallerTime()};
    CallEnd end;
    try {
      end = TakeCall(machine, runner, console, call, caller);
    } catch (const std::exception& e) {
      // Whatever went wrong with this call, the line is hung up and the next call taken.
      end.outcome = "failed: " + zqv::PrintableText(e.what());
    }
    if (end.status) return *end.status;
    o = runner.Run({MakeStep(StepKind::HangUp)});
    console.Out(CallLine(call, caller, end.outcome));
    if (o.end == End::Interrupted) return SignalStatus(o);
  }
}

}  // namespace zqv::cli
