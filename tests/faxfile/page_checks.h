#pragma once

// Pages between the coder's form and the tests' own, and what libtiff makes of coded data.

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"
#include "zqv/faxfile/fax_tiff_writer.h"
#include "zqv/faxfile/t4_coder.h"

namespace zqv::faxfile_testing {

using testing_support::Bitmap;

inline TBilevelPage FromBitmap(const Bitmap& bitmap) {
  TBilevelPage page(bitmap.width, bitmap.rows);
  if (!bitmap.bits.empty()) std::memcpy(page.Row(0), bitmap.bits.data(), bitmap.bits.size());
  return page;
}

inline Bitmap ToBitmap(const TBilevelPage& page) {
  Bitmap bitmap{page.Width(), page.Rows(), {}};
  bitmap.bits.assign(page.Row(0), page.Row(0) + page.RowBytes() * page.Rows());
  return bitmap;
}

// libtiff decodes the page data as it stands, through a TIFF holding it unchanged.
inline Bitmap LibtiffDecodes(const std::string& data, int width, T4Layout layout) {
  const testing_support::TempDir dir("zqv-t4-coder");
  const std::filesystem::path file = dir.Path() / "page.tif";
  FaxTiffPage page{data, layout.msbFirst, layout.twoDimensional, true, width, false};
  WriteFaxTiff(file.string(), std::span(&page, 1), TFileExisting::Replace);
  auto pages = testing_support::DecodeTiff(file);
  return pages.at(0);
}

// Where each EOL ends, in bits from the start.
inline std::vector<std::size_t> EolEnds(const std::string& data, bool msbFirst) {
  std::vector<std::size_t> ends;
  int zeros = 0;
  for (std::size_t i = 0; i < data.size() * 8; ++i) {
    const auto byte = static_cast<unsigned char>(data[i / 8]);
    const int bit = (byte >> (msbFirst ? 7 - i % 8 : i % 8)) & 1;
    if (bit == 1 && zeros >= 11) ends.push_back(i + 1);
    zeros = bit == 0 ? zeros + 1 : 0;
  }
  return ends;
}

}  // namespace zqv::faxfile_testing
