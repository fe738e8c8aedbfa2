#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/component/files_fixture.h"
#include "zqv/component/tzqv_inside.h"
#include "zqv/os/clock.h"

namespace zqv {
namespace {

using testing_support::Files;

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
