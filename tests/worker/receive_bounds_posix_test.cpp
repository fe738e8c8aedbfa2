// A record onto a disk that fills up, which a POSIX file size limit stands in for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/worker/receive_bounds_fixture.h"

namespace zqv {
namespace {

using namespace testing_support::receive_bounds;
using testing_support::FileSizeLimit;

// A disk that fills up during the record: the record fails with the reason and leaves nothing.
TEST_F(ReceiveBounds, ARecordWhoseFileCannotBeWrittenFailsWithTheReason) {
  FileSizeLimit full(4096);
  const fs::path file = dir / "msg.wav";
  StartRecord(file, 60000);
  std::string voice;
  for (int n = 0; n < 200; ++n) voice += VoiceFrame();  // 4 s, some 6.5 KB of WAV
  peer.Send("\r\nCONNECT\r\n" + voice);
  const auto abort = peer.ReadUntil("AT\r", 10s);
  peer.Send("\x10\x03\r\nOK\r\n");
  const bool completed = AwaitComplete();
  full.Lift();
  ASSERT_TRUE(abort);
  ASSERT_TRUE(completed);
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Cannot write '" + file.string() + "': File too large");
  EXPECT_EQ(completion.writtenFile, "");
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace zqv
