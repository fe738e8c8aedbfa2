// A FIFO in a play list, which only POSIX makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/component/files_fixture.h"
#include "tests/support/blocking_fifo.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using testing_support::Files;

// A FIFO or a folder in the list is skipped as a missing file is, without waiting for a writer.
TEST_F(Files, WhatIsNotARegularFileIsSkipped) {
  SetTimeScale(100);
  const std::string b(33, 'b');
  Write("b.gsm", b);
  std::filesystem::create_directory("folder.gsm");
  testing_support::BlockingFifo fifo((dir / "fifo.gsm").string());
  ASSERT_TRUE(fifo.Made());
  zqv.PlayFiles("fifo.gsm,folder.gsm,b.gsm", 1000);
  EXPECT_EQ(Prepared(), Framed(b));
  zqv.SendFaxFiles("fifo.gsm,b.gsm,folder.gsm", 1000);
  EXPECT_EQ(Prepared(), b);
  EXPECT_FALSE(fifo.Blocked()) << "the component waited for a writer";
}

}  // namespace
}  // namespace zqv
