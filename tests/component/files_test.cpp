#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/blocking_fifo.h"
#include "tests/support/component_fixture.h"
#include "zqv/component/tzqv_inside.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using testing_support::ComponentFixture;

// Files are named relative to a private folder; the port stays closed, so the prepared data
// stays in the link for the test to read after the request has run.
class Files : public ComponentFixture {
 protected:
  Files() : dir(testing_support::PrivatePortsDir() / "files") {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~Files() override { std::filesystem::current_path(testing_support::PrivatePortsDir()); }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  std::string Prepared() {
    EXPECT_TRUE(AwaitCompletions(completions.size() + 1, std::chrono::seconds(20)));
    const TMemoryStream& data = TZQVInside::Link(zqv).FTransmitData;
    return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
  }
  static std::string Framed(const std::string& frame) {
    return "\xfe\xfe" + frame + std::string("\x00\xa5\xa5", 3);
  }

  std::filesystem::path dir;
};

TEST_F(Files, PlayListsAreSplitAtEveryCommaAndMissingFilesAreSkipped) {
  SetTimeScale(50);
  const std::string a(33, 'a'), b(33, 'b');
  Write("a.gsm", a);
  Write("b.gsm", b);
  Write(" b.gsm", a + a);
  struct Case {
    const char* list;
    std::string data;
  } cases[] = {
      {"a.gsm,,b.gsm", Framed(a) + Framed(b)},
      {",b.gsm,", Framed(b)},
      {"missing.gsm,b.gsm", Framed(b)},
      {"a.gsm, b.gsm", Framed(a) + Framed(a) + Framed(a)},
      {"", ""},
  };
  for (const Case& c : cases) {
    zqv.PlayFiles(c.list, 1000);
    EXPECT_EQ(Prepared(), c.data) << c.list;
  }
}

TEST_F(Files, FaxPagesAreJoinedUnchanged) {
  SetTimeScale(100);
  Write("p1.fax", std::string("\x00\x10one", 5));
  Write("p2.fax", "two\x10");
  zqv.SendFaxFiles("p1.fax,p2.fax,nothing.fax", 1000);
  EXPECT_EQ(Prepared(), std::string("\x00\x10one", 5) + "two\x10");
}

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

// A file over the limit fails the call itself, with its name in the text; no request begins.
TEST_F(Files, AFileOverTheLimitIsRefusedBeforeAnythingIsRequested) {
  Write("b.gsm", std::string(33, 'b'));
  Write("big.gsm", "");
  std::filesystem::resize_file("big.gsm", TMemoryStream::kMaxFileSize + 1);
  const std::function<void()> calls[] = {
      [&] { zqv.PlayFiles("b.gsm,big.gsm", 1000); },
      [&] { zqv.SendFaxFiles("big.gsm,b.gsm", 1000); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "the call took a file over the limit";
    } catch (const EFileTooLarge& error) {
      EXPECT_NE(std::string(error.what()).find("\"big.gsm\" is too large"), std::string::npos)
          << error.what();
    }
    EXPECT_TRUE(zqv.IsReady());
    EXPECT_EQ(zqv.TakeOperation(), 0);
  }
  std::filesystem::remove("big.gsm");
}

}  // namespace
}  // namespace zqv
