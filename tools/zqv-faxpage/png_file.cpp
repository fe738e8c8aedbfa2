#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zqv::faxpage {
namespace {

// Dots a metre of fine resolution.
constexpr png_uint_32 HorizontalDpm = 8031;  // 204 an inch
constexpr png_uint_32 VerticalDpm = 7717;    // 196 an inch

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

class TPngWriter {
 public:
  TPngWriter() : FPng(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (FPng == nullptr || (FInfo = png_create_info_struct(FPng)) == nullptr) {
      throw std::runtime_error("libpng cannot start");
    }
  }
  ~TPngWriter() { png_destroy_write_struct(&FPng, &FInfo); }
  TPngWriter(const TPngWriter&) = delete;
  TPngWriter& operator=(const TPngWriter&) = delete;

  png_structp Png() const { return FPng; }
  png_infop Info() const { return FInfo; }

 private:
  png_structp FPng;
  png_infop FInfo = nullptr;
};

}  // namespace

void WritePng(const TPageBitmap& page, const std::string& fileName) {
  // PNG grey has 0 for black, the page 1: invert every row first.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(page.Rows()));
  for (int y = 0; y < page.Rows(); ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    row.assign(page.Row(y), page.Row(y) + page.RowBytes());
    for (png_byte& b : row) {
      b = static_cast<png_byte>(~b);
    }
  }
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) {
    rowPointers.push_back(row.data());
  }

  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) {
    throw std::runtime_error("cannot create " + fileName);
  }
  TPngWriter writer;
  // libpng reports its errors by a long jump back here; nothing with a destructor is made
  // between this point and the end of the writing.
  if (setjmp(png_jmpbuf(writer.Png())) != 0) {
    throw std::runtime_error("cannot write " + fileName);
  }
  png_init_io(writer.Png(), file.get());
  png_set_IHDR(writer.Png(), writer.Info(), static_cast<png_uint_32>(page.Width()),
               static_cast<png_uint_32>(page.Rows()), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(writer.Png(), writer.Info(), HorizontalDpm, VerticalDpm, PNG_RESOLUTION_METER);
  png_set_rows(writer.Png(), writer.Info(), rowPointers.data());
  png_write_png(writer.Png(), writer.Info(), PNG_TRANSFORM_IDENTITY, nullptr);
  if (std::fflush(file.get()) != 0) {
    throw std::runtime_error("cannot write " + fileName);
  }
}

}  // namespace zqv::faxpage
