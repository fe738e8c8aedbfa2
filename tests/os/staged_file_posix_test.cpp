// The POSIX side of the staged-file service: planted links, the system's reasons, a full disk.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/os/staged_file_fixture.h"
#include "zqv/os/staged_file.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;

class StagedFilePosix : public testing_support::StagedFileFixture {
 protected:
  // The temporary names this process tries first.
  static std::string TemporaryName(const std::string& leaf, int n) {
    return "." + leaf + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
  }
};

TEST_F(StagedFilePosix, APlantedLinkIsNeverFollowed) {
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

TEST_F(StagedFilePosix, FailuresNameTheFileAndTheReason) {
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
TEST_F(StagedFilePosix, AFullDiskFailsTheWriteAndLeavesNothing) {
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
