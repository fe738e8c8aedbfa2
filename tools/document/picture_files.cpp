#include "tools/document/picture_files.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tools/document/document_refused.h"

namespace zqv::document {

namespace {

// The most pixels a picture may have: a poster at 600 dpi, far more than a page takes.
constexpr std::uint64_t kMostPixels = 200'000'000;

std::uint32_t Big32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// The dots an inch of a PNG's pHYs chunk, when it gives them in metres.
void PngResolution(const std::string& file, TGrayImage& image) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> head(65536);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  for (std::size_t at = 8; at + 8 <= head.size();) {
    const std::uint32_t length = Big32(&head[at]);
    if (std::memcmp(&head[at + 4], "IDAT", 4) == 0) return;
    if (std::memcmp(&head[at + 4], "pHYs", 4) == 0 && length == 9 && at + 17 <= head.size()) {
      if (head[at + 16] == 1) {
        image.xDpi = Big32(&head[at + 8]) * 0.0254;
        image.yDpi = Big32(&head[at + 12]) * 0.0254;
      }
      return;
    }
    at += 12 + static_cast<std::size_t>(length);
  }
}

struct TJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFails(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the picture into `image`; the message of libjpeg, or empty. Holds nothing that needs a
// destructor across the jumps.
std::string ReadJpeg(std::FILE* file, TGrayImage& image) {
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = &JpegFails;
  error.message[0] = '\0';
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return error.message[0] != '\0' ? error.message : "libjpeg failed";
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  if (static_cast<std::uint64_t>(info.output_width) * info.output_height > kMostPixels) {
    jpeg_destroy_decompress(&info);
    return "the picture is too large";
  }
  image.width = static_cast<int>(info.output_width);
  image.rows = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.rows);
  if (info.density_unit == 1 || info.density_unit == 2) {
    const double perInch = info.density_unit == 1 ? 1 : 2.54;
    image.xDpi = info.X_density * perInch;
    image.yDpi = info.Y_density * perInch;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &image.pixels[static_cast<std::size_t>(info.output_scanline) * image.width];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return {};
}

}  // namespace

TGrayImage LoadPng(const std::string& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, file.c_str()) == 0) {
    throw TDocumentRefused(std::string("not a PNG picture libpng can read: ") + png.message);
  }
  // Transparent parts are paper.
  png.format = PNG_FORMAT_GRAY;
  if (static_cast<std::uint64_t>(png.width) * png.height > kMostPixels) {
    png_image_free(&png);
    throw TDocumentRefused("the picture is too large");
  }
  TGrayImage image(static_cast<int>(png.width), static_cast<int>(png.height));
  png_color white{255, 255, 255};
  if (png_image_finish_read(&png, &white, image.pixels.data(), 0, nullptr) == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    throw TDocumentRefused("libpng cannot read the picture: " + message);
  }
  PngResolution(file, image);
  return image;
}

TGrayImage LoadJpeg(const std::string& file) {
  std::unique_ptr<std::FILE, TFileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) throw TDocumentRefused("cannot open the file");
  TGrayImage image;
  const std::string problem = ReadJpeg(in.get(), image);
  if (!problem.empty()) throw TDocumentRefused("libjpeg cannot read the picture: " + problem);
  return image;
}

}  // namespace zqv::document
