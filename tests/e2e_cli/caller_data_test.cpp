// What a caller sends never breaks the answering machine: numbers that make no file name,
// terminal escapes in the caller ID, and a step that throws.

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>

#include "tests/e2e_cli/incoming_fixture.h"
#include "tests/support/files_in.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;
using testing_support::FilesIn;

// Each byte a terminal would act on, raw.
::testing::AssertionResult NothingRaw(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte >= 0x7f) {
      return ::testing::AssertionFailure() << "byte " << int(byte) << " raw in:\n" << text;
    }
  }
  return ::testing::AssertionSuccess();
}

std::size_t HangUps(const sim::SimModem& modem) {
  const auto lines = modem.CommandLines();
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "ATH\r"));
}

using CallerDataTest = IncomingFixture;

TEST_F(CallerDataTest, HostileCallerIdsAreTakenLikeAnyOtherCall) {
  std::string controls;  // all but CR, LF and DLE, which end a caller-ID line
  for (int i = 0; controls.size() < 60; ++i) {
    const char c = static_cast<char>(1 + i % 31);
    if (c != '\r' && c != '\n' && c != 0x10) controls += c;
  }
  const std::string escapes = "\x1b]0;owned\x07\x1b[2J";
  std::vector<sim::IncomingCall> calls = {Call(std::string(300, '7'), "LONG"),
                                          Call(controls, "CONTROLS"), Call("5550000", "CLOCK")};
  calls[2].callerId.time = escapes;
  calls[2].callerId.date = "\xff\xfe\xc0";
  calls.push_back(Call("5551234", "ALICE"));
  for (auto& call : calls) call.voice = test::SpeechLike(0.3, 3);
  StartModem(WithCallerId());
  const fs::path dir = Messages();
  auto cli = Start({"answer-machine", "--greeting", VoiceFile(20), "--messages", dir.string()});
  CallsAfterOpen(calls);
  ASSERT_TRUE(cli->WaitForOut("call 4:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: " + std::string(300, '7') + " \"LONG\"",
                                        "call 2: <SOH><STX><ETX>", "call 3: 5550000 \"CLOCK\" at ",
                                        "call 4: 5551234 \"ALICE\" at 12-22 10:15: message "}));
  EXPECT_NE(cli->Out().find(" at <xFF><xFE><xC0> <ESC>]0;owned<BEL><ESC>[2J: message "),
            std::string::npos)
      << cli->Out();
  EXPECT_TRUE(NothingRaw(cli->Out()));
  EXPECT_TRUE(NothingRaw(cli->Err()));
  EXPECT_EQ(HangUps(*modem), 4u) << "every call is hung up";
  // Each message kept, its name cut to a safe length and made of safe bytes.
  const auto files = FilesIn(dir);
  ASSERT_EQ(files.size(), 4u) << ::testing::PrintToString(files);
  const std::regex name("[0-9]{8}-[0-9]{6}-[0-9_+]{1,32}(-[0-9]+)?\\.wav");
  for (const auto& file : files) EXPECT_TRUE(std::regex_match(file, name)) << file;
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) {
                            return f.find("-" + std::string(32, '7') + ".wav") != f.npos;
                          }),
            1);
}

// The component refuses a file past its size limit with an exception, before any request: a
// greeting that grew after the checks before the call does that.
void GrowPastTheLimit(const std::string& file) {
  fs::resize_file(file, (std::uintmax_t{64} << 20) + 1);
}

TEST_F(CallerDataTest, AStepThatThrowsStillHangsUpAndCloses) {
  StartModem(WithCallerId());
  const std::string greeting = VoiceFile(20);
  auto cli = Start({"wait-ring", "answer", "play", greeting, "hangup", "close"});
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.endCode = 0;  // stays on the line
  ASSERT_TRUE(modem->WaitForCommand("AT&H1", 10s));
  GrowPastTheLimit(greeting);
  modem->QueueCall(call);
  EXPECT_EQ(cli->Finish(20s), 13) << Printed(*cli);
  EXPECT_TRUE(LinesInOrder(
      cli->Out(),
      {"step 2 answer: ok", "step 3 play " + greeting + ": failed, digits \"\", error \"",
       "on the way out, hangup: ok", "on the way out, close: ok"}))
      << Printed(*cli);
  EXPECT_NE(cli->Out().find("too large"), std::string::npos) << cli->Out();
  EXPECT_EQ(HangUps(*modem), 1u);
}

TEST_F(CallerDataTest, TheAnsweringMachineHangsUpACallWhoseStepThrowsAndTakesTheNext) {
  StartModem(WithCallerId());
  const std::string greeting = VoiceFile(20);
  const auto size = fs::file_size(greeting);
  const fs::path dir = Messages();
  auto cli = Start({"answer-machine", "--greeting", greeting, "--messages", dir.string()});
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(0.3, 3);
  CallsAfterOpen({call});
  ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
  GrowPastTheLimit(greeting);
  modem->QueueCall(call);
  ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);
  fs::resize_file(greeting, size);
  modem->QueueCall(call);
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  EXPECT_TRUE(LinesInOrder(cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message ",
                                        "call 2: 5551234 \"ALICE\" at 12-22 10:15: the greeting "
                                        "failed: File ",
                                        "call 3: 5551234 \"ALICE\" at 12-22 10:15: message "}));
  EXPECT_EQ(HangUps(*modem), 3u) << "every call is hung up";
  EXPECT_EQ(FilesIn(dir).size(), 2u) << ::testing::PrintToString(FilesIn(dir));
}

}  // namespace
}  // namespace zqv::cli::testing
