// The zqv program's arguments from arbitrary bytes, one argument between two NULs. What it
// accepts, written back as arguments in full, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/require.h"
#include "tools/zqv/arguments.h"

namespace {

using zqv::fuzz::Require;

using zqv::cli::Options;
using zqv::cli::Step;
using zqv::cli::StepKind;

std::vector<std::string> Arguments(const Options& options) {
  std::vector<std::string> args;
  if (options.simulate) args.push_back("--simulate");
  if (options.port) args.push_back("--port=" + std::to_string(*options.port));
  if (options.settings) args.push_back("--settings=" + *options.settings);
  if (options.initString) args.push_back("--init=" + *options.initString);
  if (options.endOfInput) args.push_back("--end-of-input=" + *options.endOfInput);
  args.push_back("--");
  for (const Step& step : options.steps) {
    const std::string limit = step.limitMs ? std::to_string(*step.limitMs) : std::string();
    switch (step.kind) {
      case StepKind::Open:
        args.push_back("open");
        break;
      case StepKind::Close:
        args.push_back("close");
        break;
      case StepKind::HangUp:
        args.push_back("hangup");
        break;
      case StepKind::Dial:
        args.insert(args.end(), {"dial", step.number});
        break;
      case StepKind::Dtmf:
        args.insert(args.end(), {"dtmf", std::to_string(step.count)});
        break;
      case StepKind::Play:
        args.insert(args.end(), {"play", step.files});
        break;
      case StepKind::StopAfter:
        args.insert(args.end(), {"stop-after", limit});
        continue;
      case StepKind::Fax:
        args.insert(args.end(), {"fax", step.number, step.files});
        break;
      case StepKind::WaitRing:
        args.push_back("wait-ring");
        break;
      case StepKind::FaxReceive:
        args.insert(args.end(), {"fax-receive", step.files});
        break;
      case StepKind::Answer:
        args.push_back("answer");
        break;
      case StepKind::Record:
        args.insert(args.end(), {"record", step.files, std::to_string(step.count)});
        continue;
      case StepKind::FaxAnswer:
        Require(false);  // the answer machine's own: no argument makes it
        continue;
    }
    if (step.limitMs) args.push_back(limit);
  }
  if (const auto& machine = options.machine) {
    args.insert(args.end(),
                {"answer-machine", "--greeting=" + machine->greeting,
                 "--messages=" + machine->messages, "--rings=" + std::to_string(machine->rings),
                 "--max=" + std::to_string(machine->maxSeconds)});
  }
  return args;
}

bool Same(const Options& a, const Options& b) {
  if (a.port != b.port || a.simulate != b.simulate || a.settings != b.settings ||
      a.initString != b.initString || a.endOfInput != b.endOfInput ||
      a.steps.size() != b.steps.size() || a.machine.has_value() != b.machine.has_value())
    return false;
  if (a.machine &&
      (a.machine->greeting != b.machine->greeting || a.machine->messages != b.machine->messages ||
       a.machine->rings != b.machine->rings || a.machine->maxSeconds != b.machine->maxSeconds))
    return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i) {
    const Step& x = a.steps[i];
    const Step& y = b.steps[i];
    if (x.kind != y.kind || x.number != y.number || x.files != y.files || x.count != y.count ||
        x.limitMs != y.limitMs || x.Text() != y.Text())
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    args.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == 0) {
        args.emplace_back();
      } else {
        args.back() += static_cast<char>(data[i]);
      }
    }
  }
  const auto parsed = zqv::cli::ParseArguments(args);
  if (const auto* error = std::get_if<zqv::cli::ArgumentError>(&parsed)) {
    Require(!error->message.empty());
    return 0;
  }
  const auto* options = std::get_if<Options>(&parsed);
  if (options == nullptr) return 0;
  // Steps or the answering machine, never both nor neither.
  Require(options->steps.empty() == options->machine.has_value());
  if (options->machine) {
    Require(!options->machine->greeting.empty() && !options->machine->messages.empty());
    Require(options->machine->rings >= 1 && options->machine->maxSeconds >= 1);
  }
  for (const Step& step : options->steps) {
    if (step.kind == StepKind::Play || step.kind == StepKind::Fax)
      Require(!zqv::cli::SplitFileList(step.files).empty());
    for (const unsigned char c : step.number) Require(c >= 0x20 && c != 0x7f);
  }
  const auto again = zqv::cli::ParseArguments(Arguments(*options));
  const auto* reread = std::get_if<Options>(&again);
  Require(reread != nullptr && Same(*options, *reread));
  return 0;
}
