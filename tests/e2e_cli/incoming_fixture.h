#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {

struct Wav {
  std::uint32_t length = 0;  // samples, as the "fact" chunk gives them
  std::vector<std::int16_t> samples;
};

// A GSM 6.10 WAV read back the way the component plays it.
Wav ReadWav(const std::filesystem::path& file);

// Calls coming in to the simulated modem, which reports caller ID.
class IncomingFixture : public CliFixture {
 protected:
  static sim::Scenario WithCallerId();
  static sim::IncomingCall Call(std::string number, std::string name,
                                sim::CallerIdForm form = sim::CallerIdForm::Compact);
  // The calls ring once the program has opened the port, so that it hears every ring.
  void CallsAfterOpen(const std::vector<sim::IncomingCall>& calls,
                      sim::Dialect dialect = sim::Dialect::Hash);
  // DIR/messages, made.
  std::filesystem::path Messages();
};

}  // namespace zqv::cli::testing
