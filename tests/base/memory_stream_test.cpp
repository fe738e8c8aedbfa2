#include "zqv/base/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/ports_dir.h"

namespace zqv {
namespace {

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream s;
  s.Write("hello", 5);
  EXPECT_EQ(s.Size(), 5u);
  EXPECT_EQ(s.Position(), 5u);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 0u);
  s.Seek(-2, TSeekOrigin::End);
  EXPECT_EQ(s.Read(buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "lo");
  s.Seek(1, TSeekOrigin::Beginning);
  s.Write("EL", 2);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hELlo");
  s.Clear();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.Position(), 0u);
}

TEST(MemoryStream, CopyFromFailsWhenSourceIsShortAndCopiesNothing) {
  TMemoryStream source, target;
  source.Write("abc", 3);
  source.SetPosition(1);
  EXPECT_THROW(target.CopyFrom(source, 3), EReadError);
  EXPECT_EQ(target.Size(), 0u);
  target.CopyFrom(source, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.Data()), 2), "bc");
}

TEST(MemoryStream, LoadFromFile) {
  const std::string name = testing_support::PrivateFilesDir() + "zqv_stream_load.bin";
  {
    std::ofstream out(name, std::ios::binary);
    out.write("\0\x10\xff", 3);
  }
  TMemoryStream s;
  s.Write("old", 3);
  s.LoadFromFile(name);
  EXPECT_EQ(s.Size(), 3u);
  EXPECT_EQ(s.Position(), 0u);
  EXPECT_EQ(s.Data()[2], 0xff);
  std::remove(name.c_str());
  EXPECT_THROW(s.LoadFromFile(name), EFOpenError);
}

// A folder is refused, and the content stays as it was (FIFOs and devices: the POSIX file).
TEST(MemoryStream, LoadFromFileRefusesAFolder) {
  const std::string dir = testing_support::PrivateFilesDir();
  TMemoryStream s;
  s.Write("old", 3);
  EXPECT_THROW(s.LoadFromFile(dir), EFOpenError);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), s.Size()), "old");
}

TEST(MemoryStream, LoadFromFileTakesFilesUpToTheLimit) {
  const std::string name = testing_support::PrivateFilesDir() + "zqv_stream_sparse.bin";
  std::ofstream(name, std::ios::binary) << "x";
  std::filesystem::resize_file(name, TMemoryStream::kMaxFileSize);
  TMemoryStream s;
  s.LoadFromFile(name);
  EXPECT_EQ(s.Size(), TMemoryStream::kMaxFileSize);
  EXPECT_EQ(s.Data()[0], 'x');

  std::filesystem::resize_file(name, TMemoryStream::kMaxFileSize + 1);
  try {
    s.LoadFromFile(name);
    ADD_FAILURE() << "a file over the limit loaded";
  } catch (const EFileTooLarge& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_NE(text.find("67108865 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("64 MiB"), std::string::npos) << text;
  }
  EXPECT_EQ(s.Size(), TMemoryStream::kMaxFileSize);
  std::remove(name.c_str());
}

}  // namespace
}  // namespace zqv
