#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "modemsim/scenarios/scenario.h"
#include "tools/zqv/far_end.h"

#if !defined(_WIN32)
#include "modemsim/session/sim_modem.h"
#endif

namespace zqv::cli {

// A folder of our own, named in ZQV_PORTS so that the component finds the simulated modem
// there and no real port is touched; removed at the end.
class PrivatePortsDir {
 public:
  PrivatePortsDir();
  ~PrivatePortsDir();
  PrivatePortsDir(const PrivatePortsDir&) = delete;
  PrivatePortsDir& operator=(const PrivatePortsDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// --simulate: a simulated modem in this process, registered as COM1 in a private ports
// folder. It answers calls and takes faxes; as the far end of the call it presses the digits
// that a dtmf step waits for, and calls in (with caller ID) when a wait-ring step starts.
class SimulatedLine final : public FarEnd {
 public:
  static constexpr int kComNumber = 1;

  // A modem of the "#" voice set, or of the V.253 set only.
  explicit SimulatedLine(sim::Dialect dialect = sim::Dialect::Hash);
#if defined(_WIN32)
  // The simulated modem is the far end of a pseudo-terminal: Windows has none, and SimulatedLine
  // refuses to start there.
  std::string DevicePath() const {
    return {};
  }
  void StepStarting(const Step&) override {}
#else
  std::string DevicePath() const {
    return modem_->DevicePath();
  }
  void StepStarting(const Step& step) override;

 private:
  PrivatePortsDir dir_;  // outlives the modem registered in it
  std::unique_ptr<sim::SimModem> modem_;
#endif
};

// The help's lines for --simulate.
std::string SimulateHelp();

// Who calls when a wait-ring step starts; the caller then reads out the sample greeting.
inline constexpr const char* kCallerNumber = "5551234";
inline constexpr const char* kCallerName = "ALICE";

// The digits the far end presses for a dtmf step that waits for `count`.
std::string DigitsFor(int count);

}  // namespace zqv::cli
