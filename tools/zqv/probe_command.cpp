#include "tools/zqv/probe_command.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "tools/zqv/exit_status.h"
#include "tools/zqv/probe_report.h"
#include "tools/zqv/simulated_line.h"

namespace zqv::cli {

int RunProbeCommand(const ProbeWanted& probe, Console& console) {
  std::unique_ptr<SimulatedLine> simulated;
  if (probe.simulate) {
    try {
      simulated = std::make_unique<SimulatedLine>(
          probe.dialect == zqv::TDialect::V253 ? sim::Dialect::V253 : sim::Dialect::Hash);
    } catch (const std::exception& e) {
      console.Note(std::string("zqv: the simulated modem did not start: ") + e.what());
      return kExitSimulator;
    }
  }
  const int com = probe.simulate ? SimulatedLine::kComNumber : probe.port.value_or(1);
  const std::string port = "COM" + std::to_string(com);
  const std::string settings = probe.settings.value_or(TZQV(nullptr).Settings());
  ProbeLine line;
  if (const auto failure = line.Open(port, settings)) {
    console.Note("zqv: probe: port " + port + " could not be opened: " + *failure);
    return kExitFirstStep + 1;
  }
  const ProbeReport report = RunProbe(line, port, settings);
  const std::string text = probe.json ? ReportJson(report) : ReportText(report);
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

}  // namespace zqv::cli
