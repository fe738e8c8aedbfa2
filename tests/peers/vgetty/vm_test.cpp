// mgetty-voice's vm, which detects the simulator as a V.253 modem and so uses vgetty's full
// V.253 driver, plays and records through the V.253 simulator, and pvftools (its converters) make
// and read the voice files. What vm plays is what the simulator hears, and what the simulator sends
// is what vm records, in mu-law and IMA ADPCM.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "modemsim/voice/wav_file.h"
#include "tests/peers/vgetty/peer_process.h"
#include "tests/support/correlation.h"
#include "tests/support/temp_dir.h"

namespace zqv::peers {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Two seconds of a voice-like sound: a few partials under a syllable-rate envelope.
std::vector<std::int16_t> SpeechLike() {
  std::vector<std::int16_t> out(16000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / 8000;
    const double envelope = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 3.1 * t);
    const double v = 0.5 * std::sin(2 * std::numbers::pi * 220 * t) +
                     0.3 * std::sin(2 * std::numbers::pi * 610 * t + 1) +
                     0.2 * std::sin(2 * std::numbers::pi * 1330 * t + 2);
    out[i] = static_cast<std::int16_t>(12000 * envelope * v);
  }
  return out;
}

// The best correlation of `heard` with `source` over a lag of up to 50 ms of lead-in.
double BestCorrelation(std::span<const std::int16_t> heard, std::span<const std::int16_t> source) {
  double best = 0;
  for (std::size_t lag = 0; lag < 400 && lag < heard.size(); ++lag)
    best = std::max(best, testing_support::Correlation(heard.subspan(lag), source));
  return best;
}

struct VmCodec {
  sim::Codec codec;
  int rmdCompression;  // pvftools' number for it with the V253modem type
};

void PrintTo(const VmCodec& c, std::ostream* os) {
  *os << sim::InfoOf(c.codec).key;
}

class VmPeer : public ::testing::TestWithParam<VmCodec> {
 protected:
  void SetUp() override {
    for (const char* program : {"vm", "wavtopvf", "pvftormd", "rmdtopvf", "pvftowav", "unshare"})
      if (!OnPath(program))
        GTEST_SKIP() << program << " is not installed (mgetty-voice, "
                     << "mgetty-pvftools, util-linux)";
    // vm reads /etc/mgetty/voice.conf and logs to /var/log/mgetty: a private mount namespace
    // puts the test's own folders there.
    if (RunPeer({"unshare", "-rm", "true"}, 10s).exitCode != 0)
      GTEST_SKIP() << "no private mount namespace (unshare -rm) for vm's fixed paths";
    sim::Scenario s;
    s.dialect = sim::Dialect::V253;
    s.framePeriod = 5ms;  // four times the line's pace
    s.receiveSamples = source_;
    modem_.emplace(s);
    fs::create_directories(dir_.Path() / "etc");
    fs::create_directories(dir_.Path() / "log");
    // The modem's own compression numbers for what vm's files hold; the port by its name
    // under /dev.
    std::ofstream(dir_.Path() / "etc" / "voice.conf")
        << "part generic\n"
           "voice_log_level 4\n"
           "port_speed 115200\n"
           "do_hard_flow true\n"

           "voice_dir "
        << dir_.Path().string()
        << "\n"
           "compression_8bit_ulaw 130\n"
           "compression_8bit_alaw 131\n"
           "compression_4bit_ima_adpcm 132\n"
           "program vm\n"
           "voice_devices "
        << modem_->DevicePath().substr(std::string("/dev/").size()) << "\n";
  }

  // vm with the test's configuration and log in place of the system's.
  PeerRun Vm(const std::string& arguments) {
    const std::string d = dir_.Path().string();
    return RunPeer({"unshare", "-rm", "sh", "-c",
                    "mount --bind '" + d + "/etc' /etc/mgetty && mount --bind '" + d +
                        "/log' /var/log/mgetty && exec vm " + arguments},
                   60s);
  }
  PeerRun Shell(const std::string& command) { return RunPeer({"sh", "-c", command}, 30s); }
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
  std::string VmLog() const {
    std::ifstream in(dir_.Path() / "log" / "vm.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  const std::vector<std::int16_t> source_ = SpeechLike();
  testing_support::TempDir dir_{"zqv-vgetty"};
  std::optional<sim::SimModem> modem_;
};

TEST_P(VmPeer, PlaysWhatTheModemHears) {
  ASSERT_TRUE(sim::WriteWav(Path("source.wav"), source_));
  const int compression = GetParam().rmdCompression;
  const PeerRun made = Shell("wavtopvf '" + Path("source.wav") + "' '" + Path("source.pvf") +
                             "' && pvftormd V253modem " + std::to_string(compression) + " '" +
                             Path("source.pvf") + "' '" + Path("source.rmd") + "'");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  const PeerRun run = Vm("play '" + Path("source.rmd") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output << VmLog();
  const std::string select = "AT+VSM=" + std::to_string(sim::InfoOf(GetParam().codec).number);
  EXPECT_TRUE(modem_->WaitForCommand(select, 1s)) << VmLog();
  ASSERT_TRUE(modem_->WaitForTransmitEnd(5s));
  const sim::VoiceTransmit played = modem_->Snapshot().transmits.at(0);
  EXPECT_EQ(played.lost, 0u);
  EXPECT_GT(BestCorrelation(played.samples, source_), 0.9);
}

TEST_P(VmPeer, RecordsWhatTheModemSends) {
  const int compression = GetParam().rmdCompression;
  const PeerRun run =
      Vm("record -c " + std::to_string(compression) + " -L 2 '" + Path("heard.rmd") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output << VmLog();
  const PeerRun read =
      Shell("rmdtopvf '" + Path("heard.rmd") + "' '" + Path("heard.pvf") + "' && pvftowav -16 '" +
            Path("heard.pvf") + "' '" + Path("heard.wav") + "'");
  ASSERT_EQ(read.exitCode, 0) << read.output;
  std::ifstream in(Path("heard.wav"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::optional<sim::PcmAudio> heard = sim::ParsePcmWav(bytes);
  ASSERT_TRUE(heard.has_value());
  ASSERT_GE(heard->samples.size(), source_.size());
  EXPECT_GT(BestCorrelation(heard->samples, source_), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VmPeer,
                         ::testing::Values(VmCodec{sim::Codec::Ulaw, 6},
                                           VmCodec{sim::Codec::Ima, 5}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace zqv::peers
