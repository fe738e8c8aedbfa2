#include "tools/zqv/simulated_line.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zqv::cli {
namespace {

using std::chrono::milliseconds;

// Moments a person at the far end would take.
constexpr milliseconds kAnswerDelay{400};
constexpr milliseconds kFirstDigitDelay{300};
constexpr milliseconds kDigitGap{120};
constexpr milliseconds kRingDelay{300};

sim::Scenario FarEndScenario() {
  sim::Scenario scenario;
  scenario.dial.delay = kAnswerDelay;
  return scenario;
}

}  // namespace

PrivatePortsDir::PrivatePortsDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zqv-sim-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a ports folder");
  }
  path_ = pattern;
  ::setenv("ZQV_PORTS", path_.c_str(), 1);
}

PrivatePortsDir::~PrivatePortsDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SimulatedLine::SimulatedLine()
    : modem_(std::make_unique<sim::SimModem>(FarEndScenario(),
                                             sim::PortOptions{dir_.Path(), kComNumber})) {}

void SimulatedLine::StepStarting(const Step& step) {
  if (step.kind == StepKind::Dtmf) {
    modem_->SendCodes(DigitsFor(step.count), sim::Anchor::Now, kFirstDigitDelay, kDigitGap);
  } else if (step.kind == StepKind::WaitRing) {
    modem_->At(sim::Anchor::Now, kRingDelay, sim::Action::Ring(1));
  }
}

std::string DigitsFor(int count) {
  static constexpr char kKeys[] = "1234567890";
  std::string digits;
  // A wait for no digits in particular ends at the first one; nobody presses more than a few.
  constexpr int kMostPresses = 64;
  const int n = count < 1 ? 1 : std::min(count, kMostPresses);
  for (int i = 0; i < n; ++i) digits += kKeys[i % 10];
  return digits;
}

}  // namespace zqv::cli
