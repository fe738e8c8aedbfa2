// What a record or a fax receive does when its file already exists, and the name it reports.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/support/call_fixture.h"
#include "tests/support/file_content.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::CallFixture;
using testing_support::FileContent;
using testing_support::PatternPage;

class WrittenFile : public CallFixture {
 protected:
  static sim::Scenario WithVoice() {
    sim::Scenario s;
    s.framePeriod = std::chrono::microseconds(2000);
    return s;
  }
  WrittenFile() : CallFixture(WithVoice()) {}
  void SetUp() override {
    dir = fs::path(testing_support::PrivateFilesDir()) / "written";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(Open());
  }
  void TearDown() override { fs::remove_all(dir); }
  // A record that silence ends after a moment.
  bool Record(const fs::path& file) {
    sim->SendCodes("s", sim::Anchor::ReceiveStart, 100ms);
    return Run([&] { zqv.RecordFile(file.string(), 30000); });
  }
  fs::path dir;
};

TEST_F(WrittenFile, ARecordMeetsAnExistingFileAsItWasAsked) {
  const fs::path msg = dir / "msg.wav";
  const struct {
    TFileExisting how;
    bool ok;
    fs::path written;
  } cases[] = {
      {TFileExisting::Refuse, false, ""},
      {TFileExisting::NextFreeName, true, dir / "msg-2.wav"},
      {TFileExisting::NextFreeName, true, dir / "msg-3.wav"},
      {TFileExisting::Replace, true, msg},
  };
  std::ofstream(msg) << "older";
  for (const auto& c : cases) {
    zqv.SetFileExisting(c.how);
    EXPECT_EQ(zqv.FileExisting(), c.how);
    EXPECT_EQ(Record(msg), c.ok) << zqv.ErrorText();
    EXPECT_EQ(zqv.WrittenFile(), c.written.string());
    if (c.ok) {
      EXPECT_EQ(FileContent(c.written).substr(0, 4), "RIFF");
    } else {
      EXPECT_EQ(zqv.ErrorText(), "Cannot write '" + msg.string() + "': it already exists");
      EXPECT_EQ(FileContent(msg), "older");
    }
  }
  EXPECT_EQ(FileContent(msg).substr(0, 4), "RIFF");
}

TEST_F(WrittenFile, EachRequestKeepsTheValueItWasMadeWith) {
  const fs::path msg = dir / "msg.wav";
  std::ofstream(msg) << "older";
  zqv.SetFileExisting(TFileExisting::NextFreeName);
  sim->SendCodes("s", sim::Anchor::ReceiveStart, 100ms);
  const std::size_t before = completions.size();
  zqv.RecordFile(msg.string(), 30000);
  zqv.SetFileExisting(TFileExisting::Refuse);  // changed while the record runs
  ASSERT_TRUE(testing_support::PumpUntil([&] { return completions.size() != before; }, 20s));
  EXPECT_EQ(zqv.LastError(), 0) << zqv.ErrorText();
  EXPECT_EQ(zqv.WrittenFile(), (dir / "msg-2.wav").string());
}

TEST_F(WrittenFile, AFaxReceiveTakesTheNextFreeName) {
  const fs::path source = dir / "source.tif";
  const fs::path fax = dir / "fax.tif";
  std::ofstream(fax) << "older";
  testing_support::WriteG3Tiff(source.string(), {PatternPage(2, 30)}, false);
  sim::IncomingCall call;
  call.rings = 4;
  call.ringInterval = 500ms;
  call.faxPages = sim::LoadFaxCallPages(source.string());
  const int ringsBefore = sim->Snapshot().ringsSent;
  sim->QueueCall(call);
  ASSERT_TRUE(
      sim->WaitUntil([&](const sim::Recording& r) { return r.ringsSent > ringsBefore; }, 5s));
  ASSERT_TRUE(Run([&] { zqv.FaxAnswer(); })) << zqv.ErrorText();
  zqv.SetFileExisting(TFileExisting::NextFreeName);
  ASSERT_TRUE(Run([&] { zqv.ReceiveFaxPages(fax.string(), 300000); })) << zqv.ErrorText();
  EXPECT_EQ(zqv.WrittenFile(), (dir / "fax-2.tif").string());
  EXPECT_EQ(testing_support::DecodeTiff((dir / "fax-2.tif").string()),
            std::vector<testing_support::Bitmap>{PatternPage(2, 30)});
  EXPECT_EQ(FileContent(fax), "older");
  // A request of another kind leaves the name as it was.
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  EXPECT_EQ(zqv.WrittenFile(), (dir / "fax-2.tif").string());
}

}  // namespace
}  // namespace zqv
