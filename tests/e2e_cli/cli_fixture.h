#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/e2e_cli/cli_process.h"
#include "tests/support/temp_dir.h"

namespace zqv::cli::testing {

using namespace std::chrono_literals;

// A private folder for ports and files, a simulated modem registered there as COM7, and the
// zqv program run against it as a child process.
class CliFixture : public ::testing::Test {
 protected:
  static constexpr int kCom = 7;

  CliFixture();
  ~CliFixture() override;

  // A modem that plays voice fast, so that calls take a fraction of a second.
  static sim::Scenario FastScenario();
  void StartModem(sim::Scenario scenario = FastScenario());

  // Runs zqv on COM7 with these steps; time limits run `timeScale` times faster.
  std::unique_ptr<CliProcess> Start(const std::vector<std::string>& steps, int timeScale = 1);

  // Runs zqv with steps it must refuse before the call: status 3, `error` on stderr, nothing
  // printed and nothing sent to the modem.
  void ExpectRefusedBeforeTheCall(const std::vector<std::string>& steps, const std::string& error);

  // Files in the private folder: raw GSM 06.10 frames, and a T.4 page file of at least `bytes`
  // bytes with DLE among them.
  std::string VoiceFile(int frames);
  std::string PageFile(std::size_t bytes);

  const std::filesystem::path& Dir() const { return dir_.Path(); }

  std::unique_ptr<sim::SimModem> modem;

 private:
  testing_support::TempDir dir_;
};

// Whether every line holds the next of the given pieces, in order (a piece per line).
::testing::AssertionResult LinesInOrder(const std::string& text,
                                        const std::vector<std::string>& pieces);

// What a child printed, for failure messages.
std::string Printed(const CliProcess& cli);

}  // namespace zqv::cli::testing
