// The pages a class 1 send puts on the line: as the DCS codes them, unchanged when they fit.

#include "zqv/worker/class1_pages.h"

#include <gtest/gtest.h>

#include "tests/support/g3_pages.h"
#include "zqv/faxfile/t4_recode.h"
#include "zqv/protocol/t30/page_data.h"

namespace zqv {
namespace {

using testing_support::Bitmap;

TBilevelPage Page(int seed, int rows) {
  const Bitmap bitmap = testing_support::PatternPage(seed, rows);
  TBilevelPage page(bitmap.width, bitmap.rows);
  std::copy(bitmap.bits.begin(), bitmap.bits.end(), page.Row(0));
  return page;
}

t30::TSettings Dcs(bool fine, bool twoDimensional) {
  t30::TSettings dcs;
  dcs.Rate = t30::TRate::V29_9600;
  dcs.Fine = fine;
  dcs.TwoDimensional = twoDimensional;
  dcs.ScanTimeMs = 20;
  return dcs;
}

TEST(Class1Pages, PageFilesGoUnchangedWhenTheyFitAndAreCodedAgainWhenNot) {
  const std::vector<TBilevelPage> pages = {Page(1, 31), Page(2, 40)};
  const struct {
    T4Layout file;
    bool fine;
    bool twoDimensional;
    bool unchanged;
  } cases[] = {
      {{false, false}, true, false, true},    // the component's own page files
      {{false, true}, true, true, true},      // MR files to an MR call
      {{false, false}, true, true, false},    // MH to MR
      {{false, false}, false, false, false},  // fine to normal
      {{true, true}, true, false, false},     // the other bit order, MR to MH
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file.msbFirst ? "MSB " : "") +
                 (c.file.twoDimensional ? "MR" : "MH") + " file to " +
                 (c.twoDimensional ? "MR" : "MH") + (c.fine ? " fine" : " normal"));
    T4EncodeOptions coding;
    coding.layout = c.file;
    const std::string first = EncodeT4Page(pages[0], coding);
    const std::string second = EncodeT4Page(pages[1], coding);
    // The send cuts the joined files into pages as they came; each is readied as it goes.
    const std::vector<std::string> split = SplitSendPages(first + second);
    ASSERT_EQ(split, (std::vector<std::string>{first, second}));
    for (std::size_t n = 0; n < split.size(); ++n) {
      const std::string sent = Class1PageData(split[n], Dcs(c.fine, c.twoDimensional));
      if (c.unchanged) {
        EXPECT_EQ(sent, split[n]);
      }
      const T4Decoded decoded = DecodeT4Page(sent, 1728, {false, c.twoDimensional});
      EXPECT_EQ(decoded.badLines, 0);
      EXPECT_TRUE(decoded.ended);
      EXPECT_EQ(decoded.page, c.fine ? pages[n] : MergeRowPairs(pages[n]));
    }
  }
}

TEST(Class1Pages, APageWithoutItsRtcIsCodedWhole) {
  // Appending the RTC after the last 1 bit would cut a last code that ends in 0s: the page is
  // coded again instead, its last line whole.
  const TBilevelPage page = Page(1, 12);
  std::string data = EncodeT4Page(page, {});
  data.resize(data.size() - 9);  // the RTC's six EOLs and a little of the last EOL's fill
  const std::vector<std::string> split = SplitSendPages(data);
  ASSERT_EQ(split.size(), 1u);
  const std::string sent = Class1PageData(split[0], Dcs(true, false));
  const T4Decoded decoded = DecodeT4Page(sent, 1728, {});
  EXPECT_TRUE(decoded.ended);
  EXPECT_EQ(decoded.badLines, 0);
  EXPECT_EQ(decoded.page, page);
}

TEST(Class1Pages, DataWithoutACodedLineGivesNoPage) {
  for (const std::string& data :
       {std::string(), std::string(300, '\x55') + t30::WithRtc("", false)}) {
    EXPECT_TRUE(SplitSendPages(data).empty());
  }
}

}  // namespace
}  // namespace zqv
