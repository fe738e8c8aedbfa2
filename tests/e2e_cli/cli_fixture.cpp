#include "tests/e2e_cli/cli_fixture.h"

#include <fstream>
#include <sstream>

#include "tests/support/sim_ima_order.h"
#include "zqv/tool_support.h"

namespace zqv::cli::testing {

CliFixture::CliFixture() : dir_("zqv-cli") {}

// The modem goes before its folder.
CliFixture::~CliFixture() {
  modem.reset();
}

sim::Scenario CliFixture::FastScenario() {
  sim::Scenario scenario;
  scenario.framePeriod = std::chrono::microseconds(2000);
  return scenario;
}

void CliFixture::StartModem(sim::Scenario scenario) {
  modem = std::make_unique<sim::SimModem>(std::move(scenario), sim::PortOptions{Dir(), kCom});
}

std::unique_ptr<CliProcess> CliFixture::Start(const std::vector<std::string>& steps,
                                              int timeScale) {
  // The simulator's IMA ADPCM order, whichever it is: these tests are not about it.
  std::vector<std::string> args{"--port", std::to_string(kCom), "--ima-order",
                                zqv::testing_support::SimulatorImaOrderOption()};
  args.insert(args.end(), steps.begin(), steps.end());
  return std::make_unique<CliProcess>(
      args, std::vector<std::string>{"ZQV_PORTS=" + Dir().string(),
                                     "ZQV_TIME_SCALE=" + std::to_string(timeScale)});
}

std::string CliFixture::VoiceFile(int frames) {
  const std::filesystem::path path = Dir() / ("voice-" + std::to_string(frames) + ".gsm");
  std::ofstream file(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) {
    std::string frame(33, '\0');
    frame[0] = static_cast<char>(0xD0);  // the signature nibble of a GSM 06.10 frame
    frame[5] = static_cast<char>(i);
    file << frame;
  }
  return path.string();
}

std::string CliFixture::PageFile(std::size_t bytes) {
  // The fax step sends T.4 page files as they are (anything else it converts or refuses): a
  // page of noisy lines, as long as asked, whose coding holds DLE bytes to be escaped.
  std::string data;
  for (int rows = 4; data.size() < bytes || data.find('\x10') == std::string::npos; rows *= 2) {
    zqv::TBilevelPage page(1728, rows);
    std::uint32_t noise = 12345;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < 1728; x += 3) {
        noise = noise * 1103515245u + 12345u;
        if ((noise >> 16) % 3 == 0) page.SetBlack(x, y);
      }
    }
    data = zqv::EncodeT4Page(page, {});
  }
  const std::filesystem::path path = Dir() / "page.fax";
  std::ofstream(path, std::ios::binary) << data;
  return path.string();
}

void CliFixture::ExpectRefusedBeforeTheCall(const std::vector<std::string>& steps,
                                            const std::string& error) {
  auto cli = Start(steps);
  EXPECT_EQ(cli->Finish(10s), 3) << Printed(*cli);
  EXPECT_NE(cli->Err().find(error), std::string::npos) << cli->Err();
  EXPECT_EQ(cli->Out(), "");
  EXPECT_TRUE(modem->CommandLines().empty()) << "nothing goes to the modem";
}

::testing::AssertionResult LinesInOrder(const std::string& text,
                                        const std::vector<std::string>& pieces) {
  std::istringstream lines(text);
  std::string line;
  std::size_t next = 0;
  while (next < pieces.size() && std::getline(lines, line)) {
    if (line.find(pieces[next]) != std::string::npos) ++next;
  }
  if (next == pieces.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line with \"" << pieces[next] << "\" (in order) in:\n"
                                       << text;
}

std::string Printed(const CliProcess& cli) {
  return "stdout:\n" + cli.Out() + "stderr:\n" + cli.Err();
}

}  // namespace zqv::cli::testing
