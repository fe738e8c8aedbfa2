// Fax pages against a scripted modem: a page that never ends, a page without a coded line,
// and a file that cannot be written.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/file_size_limit.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worker_fixture.h"
#include "zqv/faxfile/fax_tiff_writer.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::CodePages;
using testing_support::FileSizeLimit;
using testing_support::PatternPage;
using testing_support::WorkerFixture;

std::string Shielded(const std::string& data) {
  std::string out;
  for (const char c : data) {
    out += c;
    if (c == '\x10') out += c;
  }
  return out;
}

constexpr const char* kStatus = "\r\n+FPS:1,12,0,0,0\r\n\r\n+FET:2\r\n\r\nOK\r\n";

class FaxPageBounds : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  void Receive() {
    worker.Post(worker_queue::UM_FAXRECEIVE, {.timeout = 300000, .file = file.string()});
  }
  // The far end of one AT+FDR up to the terminal's DC2.
  void StartPage() {
    ASSERT_EQ(NextCommand(), "AT+FDR\r");
    peer.Send("\r\n+FCS:1,5,0,2,0,0,0,0\r\nCONNECT\r\n");
    ASSERT_EQ(peer.ReadExactly(1, 5s), std::optional<std::string>("\x12"));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  testing_support::TempDir temp{"zqv-pages"};
  fs::path dir = temp.Path();
  fs::path file = dir / "fax.tif";
};

TEST_F(FaxPageBounds, APageThatNeverEndsStopsAtItsBoundAndIsKeptMarked) {
  const std::string lines = Shielded(CodePages({PatternPage(3, 200)}).front());
  Receive();
  StartPage();
  // Page data at the speed of the pseudo-terminal, with no end in it, until the terminal asks
  // for the end. How much of it the link keeps depends on how often a loaded machine lets the
  // worker take it, so the flood has no fixed size: only the wait for the ask has a limit.
  std::atomic<bool> asked{false};
  std::thread flood([&] {
    std::string block;
    while (block.size() < 64 * 1024) block += lines;
    while (!asked) peer.Send(block);
  });
  const auto abort = peer.ReadUntil("AT\r", 120s);
  asked = true;
  flood.join();
  ASSERT_TRUE(abort);
  peer.Send("\x10\x03" + std::string(kStatus));
  ASSERT_TRUE(AwaitComplete(120s));
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Page 1 passed 8 MiB, the most a page may hold: cut short");
  EXPECT_EQ(completion.pagesReceived, 1);
  ASSERT_EQ(completion.writtenFile, file.string());
  EXPECT_LE(fs::file_size(file), TFaxTiffWriter::kPageLimit + 512);
  EXPECT_GE(fs::file_size(file), TFaxTiffWriter::kPageLimit);
  testing_support::TiffHandle tif(TIFFOpen(file.c_str(), "r"));
  ASSERT_TRUE(tif);
  std::uint32_t rows = 0;
  std::uint16_t clean = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &rows);
  TIFFGetField(tif.get(), TIFFTAG_CLEANFAXDATA, &clean);
  EXPECT_GT(rows, 200u);
  EXPECT_EQ(clean, CLEANFAXDATA_UNCLEAN);
  EXPECT_EQ(modem.LinkMode(), kModeCommand);
}

TEST_F(FaxPageBounds, APageWithoutACodedLineIsNotKept) {
  Receive();
  StartPage();
  peer.Send(std::string(300, '\xff') + "\x10\x03" + kStatus);
  ASSERT_EQ(NextCommand(), "AT+FDR\r");
  peer.Send("\r\n+FHS:00\r\n\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Page 1 held no coded line (no EOL): not kept");
  EXPECT_EQ(completion.pagesReceived, 0);
  EXPECT_EQ(completion.writtenFile, "");
  EXPECT_TRUE(Names().empty());
}

// A disk that fills up: the receive fails with the reason and leaves nothing.
TEST_F(FaxPageBounds, AFileThatCannotBeWrittenFailsTheReceiveWithTheReason) {
  const std::string page = Shielded(CodePages({PatternPage(5, 400)}).front());
  ASSERT_GT(page.size(), 16u * 1024);
  FileSizeLimit full(16 * 1024);
  Receive();
  StartPage();
  peer.Send(page);
  // The terminal asks for the end once its file fails.
  const auto abort = peer.ReadUntil("AT\r", 10s);
  peer.Send("\x10\x03" + std::string(kStatus));
  const bool completed = AwaitComplete();
  full.Lift();
  ASSERT_TRUE(abort);
  ASSERT_TRUE(completed);
  EXPECT_FALSE(completion.result);
  EXPECT_EQ(completion.errorText, "Cannot write '" + file.string() + "': File too large");
  EXPECT_EQ(completion.writtenFile, "");
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(modem.LinkMode(), kModeCommand);
}

}  // namespace
}  // namespace zqv
