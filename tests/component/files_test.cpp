#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/component_fixture.h"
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
    const TMemoryStream& data = zqv.Link().FTransmitData;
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

}  // namespace
}  // namespace zqv
