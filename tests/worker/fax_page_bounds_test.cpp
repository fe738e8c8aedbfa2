// Fax pages against a scripted modem: a page that never ends and a page without a coded line.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/g3_pages.h"
#include "tests/worker/fax_page_bounds_fixture.h"
#include "zqv/faxfile/fax_tiff_writer.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::CodePages;
using testing_support::PatternPage;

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
  testing_support::TiffHandle tif = testing_support::OpenTiff(file);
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

}  // namespace
}  // namespace zqv
