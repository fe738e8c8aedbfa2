// The one way files are written: under a new temporary name in the target's folder, published
// whole without replacing unless asked, and never through a planted link.

#include "zqv/os/staged_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace zqv {
namespace {

namespace fs = std::filesystem;

class StagedFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zqv-staged-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
  }
  // The temporary names this process tries first.
  static std::string TemporaryName(const std::string& leaf, int n) {
    return "." + leaf + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
  }
  fs::path dir;
};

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

TEST_F(StagedFile, APlantedLinkIsNeverFollowed) {
  const fs::path victim = dir / "victim";
  const struct {
    TFileExisting how;
    bool published;
  } cases[] = {{TFileExisting::Refuse, false},
               {TFileExisting::Replace, true},
               {TFileExisting::NextFreeName, true}};
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::ofstream(victim) << "precious";
    // At the target, and at the first temporary names this process would take.
    fs::create_symlink(victim, dir / "fax.tif");
    for (int n = 0; n < 3; ++n) fs::create_symlink(victim, dir / TemporaryName("fax.tif", n));
    std::string name;
    try {
      name = WriteFileWhole((dir / "fax.tif").string(), Bytes("page"), c.how);
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(Content(victim), "precious");
    EXPECT_EQ(!name.empty(), c.published);
    if (!name.empty()) {
      EXPECT_FALSE(fs::is_symlink(name)) << name;
      EXPECT_EQ(Content(name), "page");
    }
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(fs::is_symlink(dir / TemporaryName("fax.tif", n)));
  }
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

TEST_F(StagedFile, FailuresNameTheFileAndTheReason) {
  std::ofstream(dir / "plain") << "x";
  fs::create_directory(dir / "taken.wav");
  const struct {
    const char* what;
    fs::path file;
    TFileExisting how;
    const char* reason;
  } cases[] = {
      {"missing folder", dir / "absent" / "msg.wav", TFileExisting::Refuse,
       "No such file or directory"},
      {"a file where the folder should be", dir / "plain" / "msg.wav", TFileExisting::Refuse,
       "Not a directory"},
      {"a folder in the file's place", dir / "taken.wav", TFileExisting::Refuse,
       "it already exists"},
      {"a folder replaced", dir / "taken.wav", TFileExisting::Replace, "directory"},
      {"no file name", dir / "", TFileExisting::Refuse, "not a file name"},
  };
  for (const auto& c : cases) {
    try {
      WriteFileWhole(c.file.string(), Bytes("abc"), c.how);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EWriteError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("Cannot write '" + c.file.string() + "'"), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"plain", "taken.wav"})) << c.what;
    EXPECT_TRUE(fs::is_empty(dir / "taken.wav"));
  }
}

// A disk that fills up: the writer's file-size limit stands in for it (root ignores a
// read-only folder). The child reports what it saw through its exit code.
TEST_F(StagedFile, AFullDiskFailsTheWriteAndLeavesNothing) {
  const std::string target = (dir / "big.wav").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      WriteFileWhole(target, std::vector<std::uint8_t>(10000, 7), TFileExisting::Refuse);
      ::_exit(1);
    } catch (const EWriteError& e) {
      const std::string text = e.what();
      ::_exit(text == "Cannot write '" + target + "': File too large" ? 0 : 2);
    } catch (...) {
      ::_exit(3);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace zqv
