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

int SignalStatus(const CallRunner::Outcome& o) {
  return kExitSignalBase + o.signal;
}

}  // namespace

TakenCall TakenCall::Said(std::string outcome) {
  TakenCall taken;
  taken.outcome = std::move(outcome);
  return taken;
}

TakenCall TakenCall::Interrupted(const CallRunner::Outcome& o) {
  TakenCall taken;
  taken.status = SignalStatus(o);
  return taken;
}

TakenCall TakeFax(const MachineOptions& machine, CallRunner& runner, Console& console, int call,
                  const Caller& caller) {
  Step take = MakeStep(StepKind::FaxAnswer);
  take.files = MessagePath(machine.messages, caller.number, ".tif");
  take.pdf = machine.faxPdf;
  const CallRunner::Outcome o = runner.Run({take});
  TakenCall taken;
  taken.fax = true;
  if (o.end == End::Interrupted) {
    // The pages that came are written once the request ends; then the call is hung up.
    runner.Finish();
    const std::string pages = runner.Modem().WrittenFile();
    if (Exists(pages)) taken.file = pages;
    taken.pages = runner.Modem().PagesReceived();
    console.Out(CallLine(call, caller, Exists(pages) ? "fax " + pages + ", cut short" : "no fax"));
    taken.status = SignalStatus(o);
    return taken;
  }
  const std::string written = runner.Modem().WrittenFile();
  taken.outcome = FaxOutcome(runner.Modem(), written, o.end == End::Done);
  if (runner.Modem().PagesReceived() > 0 && Exists(written)) {
    taken.file = written;
    taken.pages = runner.Modem().PagesReceived();
  }
  return taken;
}

TakenCall TakeMessage(const MachineOptions& machine, CallRunner& runner, Console& console, int call,
                      const Caller& caller) {
  CallRunner::Outcome o;
  if (!machine.greeting.empty()) {
    Step greeting = MakeStep(StepKind::Play);
    greeting.files = machine.greeting;
    o = runner.Run({greeting});
    if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
    if (runner.Modem().FarEndHungUp()) return TakenCall::Said("hung up during the greeting");
  }
  if (runner.Modem().FaxCalling()) return TakeFax(machine, runner, console, call, caller);
  if (o.end != End::Done) {
    return TakenCall::Said("the greeting failed" +
                           (o.error.empty() ? "" : ": " + zqv::PrintableText(o.error)));
  }
  Step record = MakeStep(StepKind::Record);
  record.files = MessagePath(machine.messages, caller.number);
  record.count = machine.maxSeconds;
  o = runner.Run({record});
  // The record ends with what came; it is kept, then the call is hung up.
  if (o.end == End::Interrupted) runner.Finish();
  // The component took the first free name: "-2", "-3", ... when that one was taken.
  const std::string message = runner.Modem().WrittenFile();
  // A fax machine's calling tone ended the record: what came is no message.
  const bool fax = runner.Modem().FaxCalling();
  if (fax && !message.empty()) {
    std::error_code ec;
    fs::remove(message, ec);
  }
  if (o.end == End::Interrupted) {
    console.Out(CallLine(call, caller, fax ? "no fax" : MessageOutcome(message)));
    TakenCall taken = TakenCall::Interrupted(o);
    if (!fax && Exists(message)) taken.file = message;
    return taken;
  }
  if (fax) return TakeFax(machine, runner, console, call, caller);
  TakenCall taken = TakenCall::Said(MessageOutcome(message));
  if (Exists(message)) taken.file = message;
  return taken;
}

int TakeCalls(const std::string& what, std::int32_t rings, CallRunner& runner, Console& console,
              const CallHandlers& handlers) {
  runner.SetQuiet(true);
  CallRunner::Outcome o = runner.Run({MakeStep(StepKind::Open)});
  if (o.end == End::Interrupted) return SignalStatus(o);
  if (o.end != End::Done) {
    console.Note("zqv: " + what + ": the modem could not be opened");
    return StepFailureStatus(1);
  }
  for (int call = 1;; ++call) {
    runner.SetCall(call);
    Step ring = MakeStep(StepKind::WaitRing);
    ring.count = rings;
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
    TakenCall taken;
    try {
      taken = handlers.take(call, caller);
    } catch (const std::exception& e) {
      // Whatever went wrong with this call, the line is hung up and the next call taken.
      taken.outcome = "failed: " + zqv::PrintableText(e.what());
    }
    if (taken.status) {
      if (handlers.ended) handlers.ended(call, caller, taken);
      return *taken.status;
    }
    o = runner.Run({MakeStep(StepKind::HangUp)});
    // Once its line is out, the call has been handed on.
    if (handlers.ended) handlers.ended(call, caller, taken);
    console.Out(CallLine(call, caller, taken.outcome));
    if (o.end == End::Interrupted) return SignalStatus(o);
  }
}

int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console) {
  CallHandlers handlers;
  handlers.take = [&](int call, const Caller& caller) {
    const CallRunner::Outcome o = runner.Run({MakeStep(StepKind::Answer)});
    if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
    if (o.end != End::Done) return TakenCall::Said("could not answer");
    return TakeMessage(machine, runner, console, call, caller);
  };
  return TakeCalls("answer-machine", machine.rings, runner, console, handlers);
}

}  // namespace zqv::cli
