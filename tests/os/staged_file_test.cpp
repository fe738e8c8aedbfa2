// The one way files are written: under a new temporary name in the target's folder, published
// whole without replacing unless asked. Portable: the Windows suite runs it too.

#include "zqv/os/staged_file.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/os/staged_file_fixture.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using StagedFile = testing_support::StagedFileFixture;

TEST_F(StagedFile, EachWayOfMeetingAnExistingFile) {
  const struct {
    TFileExisting how;
    const char* published;  // empty: refused
    const char* msgContent;
  } cases[] = {
      {TFileExisting::Refuse, "", "older"},
      {TFileExisting::Replace, "msg.wav", "new"},
      {TFileExisting::NextFreeName, "msg-3.wav", "older"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::ofstream(dir / "msg.wav") << "older";
    std::ofstream(dir / "msg-2.wav") << "second";
    const std::string target = (dir / "msg.wav").string();
    if (std::string(c.published).empty()) {
      try {
        WriteFileWhole(target, Bytes("new"), c.how);
        ADD_FAILURE() << "an existing file was not refused";
      } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write '" + target + "': it already exists");
      }
    } else {
      EXPECT_EQ(WriteFileWhole(target, Bytes("new"), c.how), (dir / c.published).string());
      EXPECT_EQ(Content(dir / c.published), "new");
    }
    EXPECT_EQ(Content(dir / "msg.wav"), c.msgContent);
    EXPECT_EQ(Content(dir / "msg-2.wav"), "second");
    for (const std::string& name : Names()) EXPECT_EQ(name.find(".part"), std::string::npos);
  }
}

TEST_F(StagedFile, WritersSharingANameEachGetTheirOwnFile) {
  constexpr int kWriters = 12;
  std::vector<std::string> published(kWriters);
  {
    std::vector<std::jthread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        published[static_cast<std::size_t>(i)] =
            WriteFileWhole((dir / "msg.wav").string(), Bytes("writer " + std::to_string(i)),
                           TFileExisting::NextFreeName);
      });
    }
  }
  std::set<std::string> names(published.begin(), published.end());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters));
  for (int i = 0; i < kWriters; ++i) {
    EXPECT_EQ(Content(published[static_cast<std::size_t>(i)]), "writer " + std::to_string(i));
  }
  EXPECT_EQ(Names().size(), static_cast<std::size_t>(kWriters));
}

TEST_F(StagedFile, AFileNotPublishedLeavesNothing) {
  {
    TStagedFile staged((dir / "msg.wav").string());
    staged.Append(Bytes("half a message"));
    EXPECT_EQ(Names().size(), 1u);
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(StagedFile, HeadersPatchedAndTailsCutBeforePublishing) {
  TStagedFile staged((dir / "x.bin").string());
  staged.Append(Bytes("....body-and-a-tail"));
  staged.WriteAt(0, Bytes("HEAD"));
  staged.Truncate(8);
  EXPECT_EQ(staged.Size(), 8u);
  staged.Append(Bytes("!"));
  staged.Publish(TFileExisting::Refuse);
  EXPECT_EQ(Content(dir / "x.bin"), "HEADbody!");
}

}  // namespace
}  // namespace zqv
