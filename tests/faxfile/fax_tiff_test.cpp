#include "zqv/faxfile/fax_tiff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/g3_pages.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;
using testing_support::CodePages;
using testing_support::DecodeTiff;
using testing_support::PatternPage;
using testing_support::TiffHandle;

class FaxTiff : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zqv_fax_tiff_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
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
  WriteFaxTiff(file, pages);
  EXPECT_EQ(DecodeTiff(file), bitmaps);

  TiffHandle tif(TIFFOpen(file.c_str(), "r"));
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
  EXPECT_THROW(WriteFaxTiff(file, one), EWriteError);
  EXPECT_EQ(fs::file_size(file), 13u);
  WriteFaxTiff(file, one, TFileExisting::Replace);
  EXPECT_EQ(DecodeTiff(file), std::vector<Bitmap>{PatternPage(2, 9)});

  EXPECT_THROW(WriteFaxTiff(dir / "missing" / "fax.tif", one), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::create_directory(dir / "taken.tif");  // a folder where the file should go
  EXPECT_THROW(WriteFaxTiff(dir / "taken.tif", one, TFileExisting::Replace), std::runtime_error);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path() == file || entry.path() == dir / "taken.tif") << entry.path();
}

}  // namespace
}  // namespace zqv
