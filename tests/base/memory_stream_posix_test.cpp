#include <gtest/gtest.h>

#include <string>

#include "tests/support/blocking_fifo.h"
#include "tests/support/ports_dir.h"
#include "zqv/base/memory_stream.h"

namespace zqv {
namespace {

// What is not a regular file is refused at once, never waited for or read without end, and
// the content stays as it was.
TEST(MemoryStream, LoadFromFileRefusesWhatIsNotARegularFile) {
  const std::string dir = testing_support::PrivateFilesDir();
  testing_support::BlockingFifo fifo(dir + "zqv_stream_fifo");
  ASSERT_TRUE(fifo.Made());
  for (const std::string& name : {dir + "zqv_stream_fifo", std::string("/dev/null")}) {
    TMemoryStream s;
    s.Write("old", 3);
    EXPECT_THROW(s.LoadFromFile(name), EFOpenError) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), s.Size()), "old") << name;
  }
  EXPECT_FALSE(fifo.Blocked()) << "opening the FIFO waited for a writer";
}

}  // namespace
}  // namespace zqv
