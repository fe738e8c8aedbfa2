#include "zqv/faxfile/fax_tiff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff_writer.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;
using testing_support::CodePages;
using testing_support::DecodeTiff;
using testing_support::OpenTiff;
using testing_support::PatternPage;
using testing_support::TiffHandle;

class FaxTiff : public testing::Test {
 protected:
  testing_support::TempDir temp{"zqv-fax-tiff"};
  fs::path dir = temp.Path();
};

TEST_F(FaxTiff, PagesDecodeWithLibtiffToTheirBitmapsWithTheirTags) {
  const std::vector<Bitmap> bitmaps = {PatternPage(1, 40), PatternPage(3, 25, 864)};
  const std::string lsb = CodePages({bitmaps[0]}).front();
  const std::string msb = CodePages({bitmaps[1]}, true, true).front();
  const std::vector<FaxTiffPage> pages = {
      {lsb, false, false, true, 1728, false},
      {msb, true, true, false, 864, true},
  };
  const fs::path file = dir / "in.tif";
  WriteFaxTiff(file.string(), pages);
  EXPECT_EQ(DecodeTiff(file), bitmaps);

  TiffHandle tif = OpenTiff(file);
  ASSERT_TRUE(tif);
  struct Expect {
    std::uint16_t fill;
    std::uint32_t options;
    float yres;
    std::uint16_t clean;
  } expect[] = {{FILLORDER_LSB2MSB, 0, 196, CLEANFAXDATA_CLEAN},
                {FILLORDER_MSB2LSB, GROUP3OPT_2DENCODING, 98, CLEANFAXDATA_UNCLEAN}};
  for (std::uint16_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(TIFFSetDirectory(tif.get(), i));
    std::uint16_t compression = 0, fill = 0, clean = 99, unit = 0, page = 0, total = 0;
    std::uint32_t options = 99, subfile = 0;
    float xres = 0, yres = 0;
    TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_FILLORDER, &fill);
    TIFFGetField(tif.get(), TIFFTAG_GROUP3OPTIONS, &options);
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif.get(), TIFFTAG_CLEANFAXDATA, &clean);
    TIFFGetField(tif.get(), TIFFTAG_SUBFILETYPE, &subfile);
    TIFFGetField(tif.get(), TIFFTAG_PAGENUMBER, &page, &total);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX3) << i;
    EXPECT_EQ(fill, expect[i].fill) << i;
    EXPECT_EQ(options, expect[i].options) << i;
    EXPECT_EQ(xres, 204) << i;
    EXPECT_EQ(yres, expect[i].yres) << i;
    EXPECT_EQ(unit, RESUNIT_INCH) << i;
    EXPECT_EQ(clean, expect[i].clean) << i;
    EXPECT_EQ(subfile, static_cast<std::uint32_t>(FILETYPE_PAGE)) << i;
    EXPECT_EQ(page, i) << i;
    EXPECT_EQ(total, 2) << i;
  }
}

TEST_F(FaxTiff, TheFileIsWholeOrAbsent) {
  const std::vector<FaxTiffPage> one = {{CodePages({PatternPage(2, 9)}).front()}};
  const fs::path file = dir / "fax.tif";
  std::ofstream(file) << "an older file";
  EXPECT_THROW(WriteFaxTiff(file.string(), one), EWriteError);
  EXPECT_EQ(fs::file_size(file), 13u);
  WriteFaxTiff(file.string(), one, TFileExisting::Replace);
  EXPECT_EQ(DecodeTiff(file), std::vector<Bitmap>{PatternPage(2, 9)});

  EXPECT_THROW(WriteFaxTiff((dir / "missing" / "fax.tif").string(), one), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::create_directory(dir / "taken.tif");  // a folder where the file should go
  EXPECT_THROW(WriteFaxTiff((dir / "taken.tif").string(), one, TFileExisting::Replace),
               std::runtime_error);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path() == file || entry.path() == dir / "taken.tif") << entry.path();
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pages written as they come, in pieces of any size, make the file MakeFaxTiff makes of them.
TEST_F(FaxTiff, PagesStreamedInPiecesMakeTheSameFile) {
  const std::vector<Bitmap> bitmaps = {PatternPage(1, 40), PatternPage(3, 25, 864),
                                       PatternPage(4, 17)};
  const std::vector<FaxTiffPage> pages = {
      {CodePages({bitmaps[0]}).front(), false, false, true, 1728, false},
      {CodePages({bitmaps[1]}, true, true).front(), true, true, false, 864, true},
      {CodePages({bitmaps[2]}).front(), false, false, true, 1728, false},
  };
  const fs::path file = dir / "fax.tif";
  TFaxTiffWriter writer(file.string());
  std::size_t cut = 1;
  for (const FaxTiffPage& page : pages) {
    writer.BeginPage(page);
    for (std::size_t at = 0; at < page.data.size(); at += cut, cut = cut * 3 % 97 + 1) {
      EXPECT_TRUE(writer.AddPageData(std::string_view(page.data).substr(at, cut)));
    }
    EXPECT_TRUE(writer.EndPage(page.bad));
  }
  EXPECT_EQ(writer.Pages(), 3);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(writer.Publish(TFileExisting::Refuse), file.string());
  const std::vector<std::uint8_t> whole = MakeFaxTiff(pages);
  EXPECT_EQ(Bytes(file), std::string(whole.begin(), whole.end()));
  EXPECT_EQ(DecodeTiff(file), bitmaps);
}

TEST_F(FaxTiff, APageWithoutACodedLineIsNotKept) {
  const std::string good = CodePages({PatternPage(2, 9)}).front();
  const fs::path file = dir / "fax.tif";
  TFaxTiffWriter writer(file.string());
  writer.BeginPage({});
  writer.AddPageData(good);
  EXPECT_TRUE(writer.EndPage(false));
  for (const std::string& noLine :
       {std::string(5000, '\0'), std::string(300, '\xff'), std::string()}) {
    writer.BeginPage({});
    writer.AddPageData(noLine);
    EXPECT_FALSE(writer.EndPage(false));
  }
  EXPECT_EQ(writer.Pages(), 1);
  writer.Publish(TFileExisting::Refuse);
  const std::vector<std::uint8_t> one = MakeFaxTiff(std::vector<FaxTiffPage>{{good}});
  EXPECT_EQ(Bytes(file), std::string(one.begin(), one.end()));
}

// A page that never ends stops at the page's limit; a file at the format's limit ends its
// last page there. Either way the file stays one libtiff reads.
TEST_F(FaxTiff, PagesAndFilesStopAtTheirLimitsAsValidFiles) {
  const Bitmap bitmap = PatternPage(6, 200);
  const std::string data = CodePages({bitmap}).front();
  const std::string never = data + data + data + data;  // a page whose end does not come
  const struct {
    const char* what;
    std::uint64_t pageLimit;
    std::uint64_t fileLimit;
    std::int32_t pagesBeforeFull;
  } cases[] = {
      {"page limit", data.size() * 2, TFaxTiffWriter::kFileLimit, 0},
      {"file limit", TFaxTiffWriter::kPageLimit, 8 + data.size() * 5 / 2 + 2000, 2},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / (std::string(c.what) + ".tif");
    TFaxTiffWriter writer(file.string(), c.pageLimit, c.fileLimit);
    std::int32_t page = 0;
    for (;; ++page) {
      writer.BeginPage({});
      const bool room = writer.AddPageData(page < c.pagesBeforeFull ? data : never);
      EXPECT_TRUE(writer.EndPage(!room));
      if (!room) break;
    }
    EXPECT_EQ(page, c.pagesBeforeFull) << c.what;
    EXPECT_TRUE(writer.PageFull()) << c.what;
    EXPECT_EQ(writer.FileFull(), c.pagesBeforeFull > 0) << c.what;
    EXPECT_FALSE(writer.AddPageData(data)) << c.what;
    writer.Publish(TFileExisting::Refuse);
    EXPECT_LE(fs::file_size(file), c.fileLimit) << c.what;
    TiffHandle tif = OpenTiff(file);
    ASSERT_TRUE(tif) << c.what;
    int directories = 0;
    std::uint32_t rows = 0;
    std::uint16_t clean = 0;
    do {
      ++directories;
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &rows);
      TIFFGetField(tif.get(), TIFFTAG_CLEANFAXDATA, &clean);
      EXPECT_GT(rows, 0u) << c.what;
    } while (TIFFReadDirectory(tif.get()));
    EXPECT_EQ(directories, c.pagesBeforeFull + 1) << c.what;
    EXPECT_EQ(clean, CLEANFAXDATA_UNCLEAN) << c.what << ": the cut page is marked";
  }
}

}  // namespace
}  // namespace zqv
