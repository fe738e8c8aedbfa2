#include "tools/zqv/answer_machine.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "tools/zqv/exit_status.h"
#include "zqv/base/printable_text.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;

struct Caller {
  std::string number;
  std::string name;
  std::string time;
};

std::string CallLine(int call, const Caller& caller, const std::string& outcome) {
  std::string line = "call " + std::to_string(call) + ": " + CallerText(caller.number);
  if (!caller.name.empty() && caller.name != "P" && caller.name != "O") {
    line += " \"" + zqv::PrintableText(caller.name) + "\"";
  }
  if (!caller.time.empty()) line += " at " + caller.time;
  return line + ": " + outcome;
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
  const std::string error = ok ? std::string() : modem.ErrorText();
  if (pages <= 0 || !fs::exists(path)) return "no fax" + (error.empty() ? "" : ": " + error);
  std::string outcome =
      "fax " + path + ", " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (!modem.RemoteId().empty())
    outcome += " from \"" + zqv::PrintableText(modem.RemoteId()) + "\"";
  if (!error.empty()) outcome += ", " + error;
  return outcome;
}

}  // namespace

std::string CallerText(const std::string& number) {
  if (number.empty()) return "unknown";
  if (number == "P") return "withheld";
  if (number == "O") return "unavailable";
  return zqv::PrintableText(number);
}

std::string MessagePath(const std::string& dir, const std::string& number,
                        const std::string& extension) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Only this thread formats times, so the shared result of std::localtime is safe here.
  const std::tm local = *std::localtime(&now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string who = CallerText(number);
  // Only what is safe in a file name: a number's digits and dial characters.
  for (char& c : who) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+';
    if (!plain) c = '_';
  }
  const fs::path base = fs::path(dir) / (std::string(stamp) + "-" + who);
  std::string path = base.string() + extension;
  for (int n = 2; fs::exists(path); ++n) {
    path = base.string() + "-" + std::to_string(n) + extension;
  }
  return path;
}

int RunAnswerMachine(const MachineOptions& machine, CallRunner& runner, Console& console) {
  runner.SetQuiet(true);
  using End = CallRunner::Outcome::End;
  const auto interrupted = [](const CallRunner::Outcome& o) { return o.end == End::Interrupted; };
  const auto signalStatus = [&](const CallRunner::Outcome& o) {
    return kExitSignalBase + o.signal;
  };
  CallRunner::Outcome o = runner.Run({MakeStep(StepKind::Open)});
  if (interrupted(o)) return signalStatus(o);
  if (o.end != End::Done) {
    console.Note("zqv: answer-machine: the modem could not be opened");
    return StepFailureStatus(1);
  }
  for (int call = 1;; ++call) {
    Step ring = MakeStep(StepKind::WaitRing);
    ring.count = machine.rings;
    ring.limitMs = std::numeric_limits<std::int32_t>::max();
    o = runner.Run({ring});
    if (interrupted(o)) return signalStatus(o);
    if (o.end != End::Done) {
      if (!runner.Modem().IsPortOpen()) return StepFailureStatus(1);
      --call;  // no call came
      continue;
    }
    const Caller caller{runner.Modem().CallerNumber(), runner.Modem().CallerName(),
                        runner.Modem().CallerTime()};
    o = runner.Run({MakeStep(StepKind::Answer)});
    if (interrupted(o)) return signalStatus(o);
    std::string outcome;
    if (o.end != End::Done) {
      outcome = "could not answer";
    } else {
      Step greeting = MakeStep(StepKind::Play);
      greeting.files = machine.greeting;
      o = runner.Run({greeting});
      if (interrupted(o)) return signalStatus(o);
      bool fax = false;
      if (runner.Modem().FarEndHungUp()) {
        outcome = "hung up during the greeting";
      } else if (runner.Modem().FaxCalling()) {
        fax = true;
      } else {
        Step record = MakeStep(StepKind::Record);
        record.files = MessagePath(machine.messages, caller.number);
        record.count = machine.maxSeconds;
        o = runner.Run({record});
        // A fax machine's calling tone ended the record: what came is no message.
        fax = runner.Modem().FaxCalling();
        if (fax) {
          std::error_code ec;
          fs::remove(record.files, ec);
        }
        if (interrupted(o)) {
          // The record ends with what came; it is kept, then the call is hung up.
          runner.Finish();
          console.Out(CallLine(call, caller, fax ? "no fax" : MessageOutcome(record.files)));
          return signalStatus(o);
        }
        outcome = MessageOutcome(record.files);
      }
      if (fax) {
        Step take = MakeStep(StepKind::FaxAnswer);
        take.files = MessagePath(machine.messages, caller.number, ".tif");
        o = runner.Run({take});
        if (interrupted(o)) {
          // The pages that came are written once the request ends; then the call is hung up.
          runner.Finish();
          console.Out(
              CallLine(call, caller,
                       fs::exists(take.files) ? "fax " + take.files + ", cut short" : "no fax"));
          return signalStatus(o);
        }
        outcome = FaxOutcome(runner.Modem(), take.files, o.end == End::Done);
      }
    }
    o = runner.Run({MakeStep(StepKind::HangUp)});
    console.Out(CallLine(call, caller, outcome));
    if (interrupted(o)) return signalStatus(o);
  }
}

}  // namespace zqv::cli
