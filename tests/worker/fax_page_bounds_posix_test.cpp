// A fax receive whose file cannot be written (a file-size limit stands in for a full disk,
// which only POSIX sets for a process).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/support/g3_pages.h"
#include "tests/worker/fax_page_bounds_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CodePages;
using testing_support::FileSizeLimit;
using testing_support::PatternPage;

// A disk that fills up: the receive fails with the reason and leaves nothing.
TEST_F(FaxPageBounds, AFileThatCannotBeWrittenFailsTheReceiveWithTheReason) {
  const std::string page = Shielded(CodePages({PatternPage(5, 400)}).front());
  ASSERT_GT(page.size(), 16u * 1024);
  FileSizeLimit full(16 * 1024);
  Receive();
  StartPage();
  peer.Send(page);
  // The terminal asks for the end once its file fails.
  const auto abort = peer.ReadUntil("AT\r", 10s);
  peer.Send("\x10\x03" + std::string(kStatus));
  const bool completed = AwaitComplete();
  full.Lift();
  ASSERT_TRUE(abort);
  ASSERT_TRUE(completed);
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Cannot write '" + file.string() + "': File too large");
  EXPECT_EQ(completion.writtenFile, "");
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(modem.LinkMode(), kModeCommand);
}

}  // namespace
}  // namespace zqv
