#include "tools/zqv/simulated_line.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "modemsim/fax/fax_call_pages.h"
#include "tools/zqv/samples_folder.h"
#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

using std::chrono::milliseconds;

// Moments a person at the far end would take.
constexpr milliseconds kAnswerDelay{400};
constexpr milliseconds kFirstDigitDelay{300};
constexpr milliseconds kDigitGap{120};
constexpr milliseconds kRingDelay{300};
constexpr milliseconds kRingGap{1000};

// The caller reads out the sample greeting; a second of silence when it cannot be read.
std::vector<std::int16_t> CallerVoice() {
  std::vector<std::int16_t> samples;
  try {
    zqv::TMemoryStream stream;
    stream.LoadFromFile((SamplesFolder() / "greeting.wav").string());
    if (zqv::PrepareVoiceFile(stream) == 0) {
      zqv::VoiceDecoder(zqv::VoiceCodecKind::Gsm).Decode({stream.Data(), stream.Size()}, samples);
    }
  } catch (...) {
  }
  if (samples.empty()) samples.assign(8000, 0);
  return samples;
}

sim::Scenario FarEndScenario(sim::Dialect dialect) {
  sim::Scenario scenario;
  scenario.dialect = dialect;
  scenario.dial.delay = kAnswerDelay;
  scenario.callerIdOn = true;
  // The line runs as fast as the time limits (ZQV_TIME_SCALE).
  scenario.framePeriod /= zqv::TimeScale();
  return scenario;
}

sim::IncomingCall FarEndCall() {
  sim::IncomingCall call;
  call.after = kRingDelay / zqv::TimeScale();
  call.rings = 4;
  call.ringInterval = kRingGap / zqv::TimeScale();
  call.callerId = {"1222", "1015", std::string(kCallerNumber), std::string(kCallerName),
                   sim::CallerIdForm::Compact};
  call.voice = CallerVoice();
  call.endAfter = milliseconds(0);  // hangs up as soon as it has said all
  return call;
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

SimulatedLine::SimulatedLine(sim::Dialect dialect)
    : modem_(std::make_unique<sim::SimModem>(FarEndScenario(dialect),
                                             sim::PortOptions{dir_.Path(), kComNumber})) {}

void SimulatedLine::StepStarting(const Step& step) {
  if (step.kind == StepKind::Dtmf) {
    modem_->SendCodes(DigitsFor(step.count), sim::Anchor::Now, kFirstDigitDelay, kDigitGap);
  } else if (step.kind == StepKind::WaitRing) {
    modem_->QueueCall(FarEndCall());
  } else if (step.kind == StepKind::FaxReceive) {
    // A fax machine calls with the sample page, twice.
    sim::IncomingCall call;
    call.after = kRingDelay;
    call.rings = 4;
    call.ringInterval = kRingDelay;
    const auto page = sim::LoadFaxCallPages((SamplesFolder() / "test.fax").string());
    call.faxPages = {page.front(), page.front()};
    modem_->QueueCall(std::move(call));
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

std::string SimulateHelp() {
  return "  --simulate           a simulated modem in this program: it answers, presses the\n"
         "                       digits asked for, rings on wait-ring, takes a fax and\n"
         "                       calls with one on fax-receive\n";
}

}  // namespace zqv::cli
