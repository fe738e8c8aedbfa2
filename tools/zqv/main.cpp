// zqv: runs a call as a list of steps through one TZQV, for scripts and machines without a
// display.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/zqv/answer_machine.h"
#include "tools/zqv/arguments.h"
#include "tools/zqv/attendant/attendant.h"
#include "tools/zqv/call_runner.h"
#include "tools/zqv/console.h"
#include "tools/zqv/exit_status.h"
#include "tools/zqv/fax_conversion.h"
#include "tools/zqv/media_files.h"
#include "tools/zqv/message_pump.h"
#include "tools/zqv/option_checks.h"
#include "tools/zqv/ports_folder.h"
#include "tools/zqv/probe_command.h"
#include "tools/zqv/samples_folder.h"
#include "tools/zqv/signal_watch.h"
#include "tools/zqv/simulated_line.h"
#include "tools/zqv/t35_country.h"
#include "tools/zqv/target_checks.h"
#include "tools/zqv/voice_conversion.h"
#include "zqv/tool_support.h"

namespace {

using namespace zqv::cli;

bool TakesFiles(const Step& step) {
  return step.kind == StepKind::Play || step.kind == StepKind::Fax;
}

// The component skips a file it cannot read without a word: say so before the call starts.
bool FilesReadable(const std::vector<Step>& steps, Console& console) {
  bool readable = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!TakesFiles(steps[i])) continue;
    for (const std::string& name : SplitFileList(steps[i].files)) {
      if (const auto reason = UnreadableReason(name)) {
        console.Note("zqv: step " + std::to_string(i + 1) + " (" + steps[i].Text() +
                     "): cannot read '" + name + "': " + *reason);
        readable = false;
      }
    }
  }
  return readable;
}

// With --simulate, the sample files can be named as they are: greeting.wav, test.fax.
void UseSamples(std::vector<Step>& steps, Console& console) {
  for (Step& step : steps) {
    if (!TakesFiles(step)) continue;
    const std::string resolved = ResolveInFolder(step.files, SamplesFolder());
    if (resolved == step.files) continue;
    console.Note("zqv: " + step.files + ": using " + resolved);
    step.files = resolved;
  }
}

// The greeting must be readable and the messages folder a folder, before any call is taken.
bool MachineFilesUsable(MachineOptions& machine, bool simulate, Console& console) {
  if (simulate) machine.greeting = ResolveInFolder(machine.greeting, SamplesFolder());
  bool usable = true;
  if (const auto reason = UnreadableReason(machine.greeting)) {
    console.Note("zqv: answer-machine: cannot read '" + machine.greeting + "': " + *reason);
    usable = false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(machine.messages, ec)) {
    console.Note("zqv: answer-machine: '" + machine.messages + "' is not a folder");
    usable = false;
  }
  return usable;
}

void ApplyTimeScale(Console& console) {
  const char* text = std::getenv("ZQV_TIME_SCALE");
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  const long scale = std::strtol(text, &end, 10);
  if (*end != '\0' || scale < 1 || scale > 1000) {
    console.Note("zqv: ZQV_TIME_SCALE must be a number from 1 to 1000; ignored");
    return;
  }
  zqv::SetTimeScale(static_cast<std::int32_t>(scale));
}

// After the way out: how the steps ended, as a note and the exit status.
int StepsStatus(const std::vector<Step>& steps, const CallRunner::Outcome& outcome,
                Console& console) {
  switch (outcome.end) {
    case CallRunner::Outcome::End::Done:
      return kExitOk;
    case CallRunner::Outcome::End::StepFailed:
      console.Note("zqv: step " + std::to_string(outcome.step) + " (" +
                   steps[outcome.step - 1].Text() + ") failed");
      return StepFailureStatus(outcome.step);
    case CallRunner::Outcome::End::Interrupted:
      console.Note("zqv: interrupted in step " + std::to_string(outcome.step) + " (" +
                   steps[outcome.step - 1].Text() + ")");
      return kExitSignalBase + outcome.signal;
  }
  return kExitInternal;
}

int Main(const std::vector<std::string>& args) {
  // Before any thread starts, so that every thread leaves the signals to the watch.
  SignalWatch signals;
  Console console;

  auto parsed = ParseArguments(args);
  if (std::holds_alternative<HelpWanted>(parsed)) {
    const HelpParts build{SimulateHelp(), PlayHelp(), FaxFilesHelp(), PortsHelp(),
                          PortsEnvironmentHelp()};
    std::fputs(HelpText(build).c_str(), stdout);
    return kExitOk;
  }
  if (std::holds_alternative<VersionWanted>(parsed)) {
    std::fputs("zqv (ZQV) " ZQV_VERSION "\n", stdout);
    return kExitOk;
  }
  if (const auto* ports = std::get_if<PortsWanted>(&parsed)) {
    if (ports->udevRule) {
      std::string why;
      const auto rule = UdevRule(*ports->udevRule, why);
      if (!rule) {
        console.Note("zqv: ports --udev-rule: " + why);
        return kExitUsage;
      }
      std::fputs(rule->c_str(), stdout);
      return kExitOk;
    }
    std::string text;
    const bool listed = ListPorts(text);
    std::fputs(text.c_str(), stdout);
    return listed ? kExitOk : kExitInternal;
  }
  if (const auto* probe = std::get_if<ProbeWanted>(&parsed)) {
    ApplyTimeScale(console);
    return RunProbeCommand(*probe, console);
  }
  auto refuse = [&console](const std::string& message) {
    // One line: a usage dump would bury the one thing that is wrong.
    console.Note("zqv: " + message + "; see zqv --help");
    return kExitUsage;
  };
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) return refuse(error->message);
  Options& options = std::get<Options>(parsed);
  if (const auto problem = OptionProblem(options)) return refuse(*problem);
  if (options.simulate) UseSamples(options.steps, console);
  if (!FilesReadable(options.steps, console)) return kExitFile;
  if (!TargetsWritable(options.steps, options.force, console)) return kExitFile;
  if (options.machine && !MachineFilesUsable(*options.machine, options.simulate, console)) {
    return kExitFile;
  }
  // Converted voice lives until the call ends.
  VoiceScratch scratch;
  auto scratchPath = [&scratch] { return scratch.Path(); };
  if (!PrepareVoiceFiles(options.steps, scratchPath, console)) return kExitFile;
  if (!PrepareFaxFiles(options.steps, options.fax, scratchPath, console)) return kExitFile;
  if (options.machine) {
    // The greeting is played as any play step's audio is.
    std::vector<Step> greeting(1);
    greeting[0].kind = StepKind::Play;
    greeting[0].files = options.machine->greeting;
    if (!PrepareVoiceFiles(greeting, scratchPath, console)) return kExitFile;
    // The converted file when the greeting was other audio.
    options.machine->greeting = greeting[0].ComponentFiles();
  }
  ApplyTimeScale(console);

  std::unique_ptr<SimulatedLine> line;
  if (options.simulate) {
    try {
      line = std::make_unique<SimulatedLine>(options.dialect == zqv::TDialect::V253
                                                 ? zqv::sim::Dialect::V253
                                                 : zqv::sim::Dialect::Hash);
    } catch (const std::exception& e) {
      console.Note(std::string("zqv: the simulated modem did not start: ") + e.what());
      return kExitSimulator;
    }
    console.Note("zqv: simulated modem on COM" + std::to_string(SimulatedLine::kComNumber) + " (" +
                 line->DevicePath() + ")");
  }

  // The component goes before the simulated modem, so its port is closed first.
  auto makeModemFor = [&options](int port) {
    auto modem = std::make_unique<zqv::TZQV>(nullptr);
    modem->SetCommPort(port);
    modem->SetSettings(options.settings.value_or(modem->Settings()));
    if (options.initString) modem->SetInitString(*options.initString);
    if (options.endOfInput) modem->SetEndOfInput(*options.endOfInput);
    modem->SetDialect(options.dialect);
    modem->SetCodecOverride(options.codec);
    modem->SetImaNibbleOrder(options.imaOrder);
    if (options.callerId) modem->SetCallerIdReporting(*options.callerId);
    // The country of installation, where the modem lists it (AT+GCI).
    if (options.country) {
      if (const auto t35 = T35CountryOf(*options.country)) modem->SetCountry(*t35);
    }
    modem->SetFaxClass(options.faxClass);
    modem->SetQuirks(options.quirks);
    const bool machine = options.machine || options.attendant;
    modem->SetLineRecovery(options.lineRecoverySeconds.value_or(machine ? 60 : 0) * 1000);
    // The answering machine keeps every message: a name taken already gets the next free one.
    if (machine) {
      modem->SetFileExisting(zqv::TFileExisting::NextFreeName);
    } else if (options.force) {
      modem->SetFileExisting(zqv::TFileExisting::Replace);
    }
    return modem;
  };
  auto makeModem = [&] {
    return makeModemFor(options.simulate ? SimulatedLine::kComNumber : options.port.value_or(1));
  };
  MessagePump pump(signals);
  CallRunner runner(makeModem, console, pump, line.get());
  std::optional<CallRunner::Outcome> outcome;
  int machineStatus = kExitInternal;
  try {
    if (options.attendant) {
      // The attendant's other lines, each on its own thread with its own pump.
      const RunnerFor runnerFor = [&](int port, const auto& use) {
        Console lineConsole;
        MessagePump linePump(signals);
        CallRunner lineRunner([&, port] { return makeModemFor(port); }, lineConsole, linePump,
                              nullptr);
        use(lineRunner, lineConsole);
        lineRunner.Finish();
      };
      machineStatus = RunAttendant(*options.attendant, options.simulate, runner, runnerFor, console,
                                   scratchPath);
    } else if (options.machine) {
      machineStatus = RunAnswerMachine(*options.machine, runner, console);
    } else {
      outcome = runner.Run(options.steps);
    }
  } catch (const std::exception& e) {
    // A call that may be up is hung up and the port closed, whatever went wrong.
    console.Note("zqv: " + zqv::PrintableText(e.what()));
    runner.Finish();
    return kExitInternal;
  }
  runner.Finish();
  return outcome ? StepsStatus(options.steps, *outcome, console) : machineStatus;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv: %s\n", zqv::PrintableText(e.what()).c_str());
    return zqv::cli::kExitInternal;
  }
}
