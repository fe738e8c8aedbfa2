// Documents faxed through the simulated modem in class 2.0: each page arrives as T.4 data
// that decodes at the far end and agrees with the source drawn at fax resolution; files that
// are no document are refused before the call; a received fax is written as a PDF too.

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/e2e_cli/cli_fixture.h"
#include "tests/support/file_content.h"
#include "tests/support/g3_pages.h"
#include "tests/support/sanitized_build.h"
#include "zqv/faxfile/fax_tiff_writer.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;
using testing_support::Bitmap;

constexpr int kWidth = 1728;

// The class 1 line runs this many times faster than real time, and the far end's T.30 timers
// with it. Eight full pages take long enough for a loaded machine to stall the sender past a
// timer ten times short (and a sanitizer's build recodes a dense page in about 0.6 s, while the
// far end waits 6 s of line time for it): four times keeps the margin, three in a sanitizer's
// build, where a dense page recoded on a loaded machine took past the far end's T2 at four.
constexpr int kClass1LineSpeed = ::testing_support::kSanitizedBuild ? 3 : 4;
// The header line's rows at 196 lines an inch, left out of every comparison.
constexpr int kHeaderRows = 40;

bool Black(const Bitmap& page, int x, int y) {
  return (page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] & (0x80u >> (x % 8))) !=
         0;
}

void SetBlack(Bitmap& page, int x, int y) {
  page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] |=
      static_cast<std::uint8_t>(0x80u >> (x % 8));
}

Bitmap Blank(int rows) {
  Bitmap page{kWidth, rows, {}};
  page.bits.assign(page.RowBytes() * static_cast<std::size_t>(rows), 0);
  return page;
}

// The pages in the far end's page data, each decoded by libtiff (split where our decoder
// finds each RTC).
std::vector<Bitmap> FarEndPages(std::string_view data) {
  std::vector<Bitmap> pages;
  const testing_support::TempDir dir("zqv-far-end");
  while (!data.empty()) {
    const T4Decoded ours = DecodeT4Page(data, kWidth, {});
    if (ours.page.Rows() == 0) break;
    EXPECT_EQ(ours.badLines, 0);
    FaxTiffPage page{std::string(data.substr(0, ours.used)), false, false, true, kWidth, false};
    const fs::path file = dir.Path() / ("page-" + std::to_string(pages.size()) + ".tif");
    WriteFaxTiff(file.string(), std::span(&page, 1));
    pages.push_back(testing_support::DecodeTiff(file).at(0));
    data.remove_prefix(ours.used);
  }
  return pages;
}

// How much of the page below the header agrees with what was expected: all pixels, and the
// black ones of either (so that a blank page cannot agree with a drawing).
struct Agreement {
  double pixels = 0;
  double black = 0;
};

Agreement Compare(const Bitmap& got, const Bitmap& want, int headerRows) {
  std::size_t equal = 0, all = 0, bothBlack = 0, eitherBlack = 0;
  for (int y = headerRows; y < std::min(got.rows, want.rows); ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool a = Black(got, x, y);
      const bool b = Black(want, x, y);
      ++all;
      equal += a == b ? 1 : 0;
      bothBlack += a && b ? 1 : 0;
      eitherBlack += a || b ? 1 : 0;
    }
  }
  return {all ? static_cast<double>(equal) / all : 0,
          eitherBlack ? static_cast<double>(bothBlack) / eitherBlack : 0};
}

bool AnyBlack(const Bitmap& page, int fromRow, int toRow) {
  for (int y = fromRow; y < toRow; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (Black(page, x, y)) return true;
    }
  }
  return false;
}

// A binary PGM picture: its grey levels, a row after another.
std::vector<unsigned char> ReadPgm(const fs::path& file, int& width, int& rows) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  in >> magic;
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> v;
  }
  in.get();
  width = values[0];
  rows = values[1];
  std::vector<unsigned char> grey(static_cast<std::size_t>(width) * rows);
  in.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  EXPECT_TRUE(in) << file;
  return grey;
}

int RunProgram(const std::vector<std::string>& args, const std::string& program) {
  CliProcess process(args, {}, program);
  return process.Finish(30s);
}

// Two A4 pages, each a black box and a line of large text, made by Ghostscript.
std::string MakePdf(const fs::path& dir) {
  const fs::path ps = dir / "two.ps";
  std::ofstream(ps) << "%!PS\n/Helvetica findfont 48 scalefont setfont\n"
                       "72 500 300 200 rectfill 72 400 moveto (Page one of two) show showpage\n"
                       "200 300 250 250 rectfill 72 150 moveto (The second page) show showpage\n";
  const fs::path pdf = dir / "two.pdf";
  EXPECT_EQ(RunProgram({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=a4", "-dFIXEDMEDIA",
                        "-sDEVICE=pdfwrite", "-o", pdf.string(), ps.string()},
                       "/usr/bin/gs"),
            0);
  return pdf.string();
}

// The PDF's pages drawn by Ghostscript at fax resolution, black below the middle grey,
// centred on the fax width.
std::vector<Bitmap> GhostscriptPages(const std::string& pdf, const fs::path& dir) {
  const std::string pattern = (dir / "gs-%d.pgm").string();
  EXPECT_EQ(RunProgram({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r204x196",
                        "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-o", pattern, pdf},
                       "/usr/bin/gs"),
            0);
  std::vector<Bitmap> pages;
  for (int n = 1; fs::exists(dir / ("gs-" + std::to_string(n) + ".pgm")); ++n) {
    int width = 0, rows = 0;
    const std::vector<unsigned char> grey =
        ReadPgm(dir / ("gs-" + std::to_string(n) + ".pgm"), width, rows);
    Bitmap page = Blank(rows);
    const int left = (kWidth - width) / 2;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        if (grey[static_cast<std::size_t>(y) * width + x] < 128) SetBlack(page, left + x, y);
      }
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

// Line art in grey levels at 204 x 196 dots an inch, so that fitting leaves it as it is.
Bitmap WritePng(const fs::path& file) {
  const int rows = 1000;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(kWidth) * rows, 255);
  Bitmap want = Blank(rows);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t g = 255;
      if ((x / 96 + y / 80) % 4 == 0) g = 0;
      if (y > 700 && y < 760 && x > 200) g = 90;   // dark grey: black
      if (y > 800 && y < 860 && x > 200) g = 200;  // light grey: paper
      grey[static_cast<std::size_t>(y) * kWidth + x] = g;
      if (g < 128) SetBlack(want, x, y);
    }
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = kWidth;
  png.height = rows;
  png.format = PNG_FORMAT_GRAY;
  EXPECT_NE(png_image_write_to_file(&png, file.c_str(), 0, grey.data(), 0, nullptr), 0);
  // pHYs: 8031 and 7717 dots a metre, inserted before the image data.
  std::string bytes = testing_support::FileContent(file);
  const std::string chunk("\0\0\0\x09pHYs\0\0\x1f\x5f\0\0\x1e\x25\x01", 17);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    crc ^= static_cast<unsigned char>(chunk[i]);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc = ~crc;
  const char tail[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16),
                        static_cast<char>(crc >> 8), static_cast<char>(crc)};
  bytes.insert(33, chunk + std::string(tail, 4));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return want;
}

// A photo-like picture: a smooth shading, half the fax width, no resolution given.
double PhotoGrey(double u, double v) {
  return 0.5 + 0.4 * std::sin(u * 6.0) * std::cos(v * 4.0);
}

void WriteJpeg(const fs::path& file, int width, int rows) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(rows);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(std::lround(
          255 * PhotoGrey(static_cast<double>(x) / width, static_cast<double>(y) / rows)));
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

// Two fax pages in one Group 4 TIFF at 196 lines an inch.
std::vector<Bitmap> WriteG4Tiff(const fs::path& file) {
  std::vector<Bitmap> pages = {testing_support::PatternPage(1, 300),
                               testing_support::PatternPage(2, 250)};
  testing_support::TiffHandle tif(TIFFOpen(file.c_str(), "w"));
  for (const Bitmap& page : pages) {
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.rows));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(page.rows));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < page.rows; ++y) {
      std::vector<std::uint8_t> row(
          page.bits.begin() + static_cast<std::ptrdiff_t>(page.RowBytes() * y),
          page.bits.begin() + static_cast<std::ptrdiff_t>(page.RowBytes() * (y + 1)));
      TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFWriteDirectory(t);
  }
  return pages;
}

class FaxDocumentTest : public CliFixture {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  }
};

// The page at 98 lines an inch, as a sender makes it from 196: each pair of rows joined.
Bitmap Normal(const Bitmap& fine) {
  Bitmap page = Blank((fine.rows + 1) / 2);
  for (int y = 0; y < fine.rows; ++y) {
    for (std::size_t i = 0; i < fine.RowBytes(); ++i) {
      page.bits[page.RowBytes() * static_cast<std::size_t>(y / 2) + i] |=
          fine.bits[fine.RowBytes() * static_cast<std::size_t>(y) + i];
    }
  }
  return page;
}

// How a fax goes out: the class the CLI runs, and for class 1 what the far end takes.
struct FaxRoute {
  const char* name;
  bool class1 = false;
  bool farFine = true;
  bool farTwoDimensional = true;
};

void PrintTo(const FaxRoute& route, std::ostream* os) {
  *os << route.name;
}

class FaxDocumentRoute : public FaxDocumentTest, public ::testing::WithParamInterface<FaxRoute> {
 protected:
  // Runs the fax of the files and hands back the pages the far end decoded.
  std::vector<Bitmap> Fax(const std::string& files) {
    const FaxRoute& route = GetParam();
    sim::Scenario scenario = FastScenario();
    const fs::path received = Dir() / "far-end.tif";
    if (route.class1) {
      scenario.class1.classes = {"0", "1", "1.0", "8"};
      scenario.class1.lineSpeed = kClass1LineSpeed;
      scenario.class1.receiveFile = received;
      scenario.class1.fine = route.farFine;
      scenario.class1.twoDimensional = route.farTwoDimensional;
      scenario.faxDial.delay = std::chrono::milliseconds(10);
    }
    StartModem(scenario);
    std::vector<std::string> steps{"--header", "+1 555 0199"};
    if (route.class1) steps.insert(steps.end(), {"--fax-class", "1"});
    steps.insert(steps.end(), {"open", "fax", "5551234", files, "close"});
    auto cli = Start(steps);
    EXPECT_EQ(cli->Finish(300s), 0) << Printed(*cli);
    EXPECT_NE(cli->Err().find(": 8 page(s) for the fax"), std::string::npos) << cli->Err();
    if (!route.class1) return FarEndPages(modem->Snapshot().AllPages());
    EXPECT_TRUE(modem->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    EXPECT_EQ(modem->Snapshot().class1Calls.at(0).completion, 0)
        << modem->Snapshot().class1Calls.at(0).completionText;
    return testing_support::DecodeTiff(received);
  }
};

TEST_P(FaxDocumentRoute, EveryKindArrivesAsPagesThatAgreeWithTheSource) {
  const FaxRoute& route = GetParam();
  const std::string pdf = MakePdf(Dir());
  const std::vector<Bitmap> pdfPages = GhostscriptPages(pdf, Dir());
  ASSERT_EQ(pdfPages.size(), 2u);
  const fs::path png = Dir() / "art.png";
  const Bitmap pngPage = WritePng(png);
  const fs::path jpeg = Dir() / "photo.jpg";
  WriteJpeg(jpeg, 864, 600);
  const fs::path tiff = Dir() / "g4.tif";
  const std::vector<Bitmap> tiffPages = WriteG4Tiff(tiff);
  const fs::path text = Dir() / "note.txt";
  std::ofstream(text) << "Dear reader,\n\nthis page came from plain text: a fax, in monospace.\n"
                         "\tTabbed. Ünïcödé too.\n";
  // The text as zqv-faxpage draws it, without a header line.
  const fs::path textFax = Dir() / "note.fax";
  ASSERT_EQ(RunProgram({"make", text.string(), textFax.string()}, ZQV_FAXPAGE), 0);
  const Bitmap textPage = FarEndPages(testing_support::FileContent(textFax)).at(0);
  const std::string sample = std::string(ZQV_SAMPLES_DIR) + "/test.fax";
  const std::string raw = testing_support::FileContent(sample);
  const Bitmap samplePage = FarEndPages(raw).at(0);

  const std::string files = pdf + "," + png.string() + "," + jpeg.string() + "," + tiff.string() +
                            "," + text.string() + "," + sample;
  const std::vector<Bitmap> pages = Fax(files);
  if (!route.class1) {
    // The page file goes unchanged, last.
    const std::string data = modem->Snapshot().AllPages();
    ASSERT_GE(data.size(), raw.size());
    EXPECT_EQ(data.substr(data.size() - raw.size()), raw);
  }
  ASSERT_EQ(pages.size(), 8u);
  // Each page as the far end should see it: drawn at 196 lines an inch, and at 98 where the far
  // end has no fine resolution.
  const auto atFarEnd = [&](const Bitmap& fine) { return route.farFine ? fine : Normal(fine); };
  const int headerRows = route.farFine ? kHeaderRows : kHeaderRows / 2;
  for (std::size_t i = 0; i < pages.size() - 1; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(pages[i].width, kWidth);
    EXPECT_TRUE(AnyBlack(pages[i], 0, headerRows)) << "a header line";
  }

  const struct {
    std::size_t page;
    const Bitmap& want;
    int rows;
  } drawn[] = {{0, pdfPages[0], 2292},          {1, pdfPages[1], 2292}, {2, pngPage, 1000},
               {4, tiffPages[0], 300},          {5, tiffPages[1], 250}, {6, textPage, 2292},
               {7, samplePage, samplePage.rows}};
  for (const auto& d : drawn) {
    SCOPED_TRACE("page " + std::to_string(d.page + 1));
    const Bitmap want = atFarEnd(d.want);
    EXPECT_EQ(pages[d.page].rows, route.farFine ? d.rows : (d.rows + 1) / 2);
    const Agreement agreement = Compare(pages[d.page], want, headerRows);
    EXPECT_GE(agreement.pixels, 0.98);
    EXPECT_GE(agreement.black, 0.9);
  }
  // The photo is diffused: its shading shows as the share of black in each patch (at normal
  // resolution the joined rows take the black of either, so paper shows where both rows have it).
  const Bitmap& photo = pages[3];
  // Half the line's pixels fill the line: 600 rows at 864 / 8.47 dots an inch, fine.
  EXPECT_EQ(photo.rows, route.farFine ? 1153 : 577);
  const int patch = route.farFine ? 16 : 8;
  double error = 0;
  int patches = 0;
  for (int y0 = headerRows; y0 + patch <= photo.rows; y0 += patch) {
    for (int x0 = 0; x0 + 16 <= kWidth; x0 += 16) {
      int black = 0;
      for (int y = y0; y < y0 + patch; ++y) {
        for (int x = x0; x < x0 + 16; ++x) black += Black(photo, x, y) ? 1 : 0;
      }
      const double grey = PhotoGrey((x0 + 8.0) / kWidth, (y0 + patch / 2.0) / photo.rows);
      const double want = route.farFine ? grey : grey * grey;
      error += std::abs((1 - black / (16.0 * patch)) - want);
      ++patches;
    }
  }
  EXPECT_LT(error / patches, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Classes, FaxDocumentRoute,
                         ::testing::Values(FaxRoute{"Class20"}, FaxRoute{"Class1", true},
                                           FaxRoute{"Class1NormalOnly", true, false, true},
                                           FaxRoute{"Class1MhOnly", true, true, false}),
                         [](const ::testing::TestParamInfo<FaxRoute>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(FaxDocumentTest, WhatIsNoDocumentIsRefusedBeforeTheCall) {
  StartModem();
  const fs::path random = Dir() / "random.bin";
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(random, std::ios::binary) << noise;
  const fs::path empty = Dir() / "empty.pdf";
  std::ofstream(empty, std::ios::binary)
      << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
         "trailer << /Root 1 0 R >>\n%%EOF\n";
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {random.string(), "it is none of PDF, PNG, JPEG, TIFF, UTF-8 text or a T.4 page file"},
      {std::string(ZQV_SAMPLES_DIR) + "/greeting.wav", "it is audio (a WAV file)"},
      {empty.string(), "the PDF holds no page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExpectRefusedBeforeTheCall({"open", "fax", "5551234", c.file, "close"},
                               "cannot fax '" + c.file + "': " + c.reason);
  }
}

TEST_F(FaxDocumentTest, APdfTargetChecksItsTiffTooAndTheMachinesFormatIsPdfOrTif) {
  StartModem();
  const fs::path tif = Dir() / "in.tif";
  std::ofstream(tif) << "taken";
  ExpectRefusedBeforeTheCall({"fax-receive", (Dir() / "in.pdf").string()},
                             "cannot write '" + tif.string() + "': it exists already");
  auto cli = Start({"answer-machine", "--greeting", VoiceFile(2), "--messages", Dir().string(),
                    "--fax-format", "png"});
  EXPECT_EQ(cli->Finish(10s), 2) << Printed(*cli);
  EXPECT_NE(cli->Err().find("--fax-format needs pdf or tif, not 'png'"), std::string::npos)
      << cli->Err();
}

TEST_F(FaxDocumentTest, AReceivedFaxAsPdfShowsTheTiffsPages) {
  if (!fs::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  const fs::path pdf = Dir() / "in.pdf";
  const fs::path tif = Dir() / "in.tif";
  CliProcess cli({"--simulate", "open", "fax-receive", pdf.string(), "close"}, {});
  ASSERT_EQ(cli.Finish(15s), 0) << Printed(cli);
  EXPECT_TRUE(LinesInOrder(cli.Out(), {"2 page(s) from \"+1 555 0100\" in " + tif.string(),
                                       "step 2 fax-receive " + pdf.string() + ": ok"}));
  CliProcess info({pdf.string()}, {}, "/usr/bin/pdfinfo");
  ASSERT_EQ(info.Finish(10s), 0) << info.Err();
  EXPECT_NE(info.Out().find("Pages:           2"), std::string::npos) << info.Out();

  const std::vector<Bitmap> pages = testing_support::DecodeTiff(tif);
  ASSERT_EQ(pages.size(), 2u);
  const std::string out = (Dir() / "pdf").string();
  ASSERT_EQ(
      RunProgram({"-rx", "204", "-ry", "196", "-gray", pdf.string(), out}, "/usr/bin/pdftoppm"), 0);
  for (std::size_t n = 1; n <= pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    int width = 0, rows = 0;
    const std::vector<unsigned char> grey =
        ReadPgm(out + "-" + std::to_string(n) + ".pgm", width, rows);
    ASSERT_EQ(width, pages[n - 1].width);
    ASSERT_EQ(rows, pages[n - 1].rows);
    std::size_t differ = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        differ +=
            (grey[static_cast<std::size_t>(y) * width + x] < 128) != Black(pages[n - 1], x, y);
      }
    }
    EXPECT_EQ(differ, 0u);
  }
  // The PDF keeps the pages' coded data: about the size of the TIFF, not of the pixels.
  EXPECT_LT(fs::file_size(pdf), fs::file_size(tif) + 4096);
}

}  // namespace
}  // namespace zqv::cli::testing
