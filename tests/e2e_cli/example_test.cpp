// The example host in examples/ makes its call on the simulated modem and ends.

#include <algorithm>

#include "tests/e2e_cli/cli_fixture.h"

namespace zqv::cli::testing {
namespace {

using ExampleTest = CliFixture;

TEST_F(ExampleTest, CallsPlaysHangsUpAndEnds) {
  StartModem();
  const std::string voice = VoiceFile(25);
  CliProcess example({std::to_string(kCom), "5551234", voice}, {"ZQV_PORTS=" + Dir().string()},
                     ZQV_EXAMPLE_CALL);

  EXPECT_EQ(example.Finish(15s), 0) << Printed(example);
  EXPECT_TRUE(
      LinesInOrder(example.Out(), {"open: ok", "dial: ok", "play: ok", "hangup: ok", "close: ok"}));
  const sim::Recording recording = modem->Snapshot();
  ASSERT_EQ(recording.transmits.size(), 1u);
  EXPECT_EQ(recording.transmits[0].goodFrames, 25);
  EXPECT_TRUE(recording.transmits[0].ended);
  EXPECT_NE(std::find(recording.commandLines.begin(), recording.commandLines.end(), "ATH\r"),
            recording.commandLines.end());
}

TEST_F(ExampleTest, PortThatDoesNotOpenEndsItAtOnce) {
  CliProcess example({"250", "5551234", "x.wav"}, {"ZQV_PORTS=" + Dir().string()},
                     ZQV_EXAMPLE_CALL);
  EXPECT_EQ(example.Finish(10s), 1) << Printed(example);
  EXPECT_NE(example.Err().find("COM250 could not be opened"), std::string::npos) << example.Err();
}

}  // namespace
}  // namespace zqv::cli::testing
