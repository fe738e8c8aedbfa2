#include "zqv/faxfile/fax_tiff.h"

#include <algorithm>

#include "zqv/faxfile/t4_rows.h"
#include "zqv/faxfile/tiff_layout.h"

namespace zqv {
namespace {

enum : std::uint16_t { kShort = 3, kLong = 4, kRational = 5, kAscii = 2 };

// Longer than four bytes: a value that short would have to stand in its entry.
constexpr char kSoftware[] = "zqv fax receive";
constexpr std::size_t kEntries = 18;

class LittleEndian {
 public:
  explicit LittleEndian(std::vector<std::uint8_t>& out) : out_(out) {}
  void U16(std::uint32_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFFu);
    U16(v >> 16);
  }
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;  // the value itself (left-justified for shorts) or its offset
};

static_assert(tiff::kTrailerSize >= 1 + 8 + 8 + sizeof kSoftware + 1 + 2 + kEntries * 12 + 4);

}  // namespace

namespace tiff {

std::vector<std::uint8_t> Little32(std::uint32_t v) {
  std::vector<std::uint8_t> out;
  LittleEndian(out).U32(v);
  return out;
}

std::uint32_t PageNumber(std::uint32_t number, std::uint32_t total) {
  return (number & 0xFFFFu) | (total << 16);
}

std::vector<std::uint8_t> PageTrailer(const FaxTiffPage& page, const TStrip& strip,
                                      std::uint64_t end, std::uint32_t number, std::uint32_t total,
                                      std::uint64_t& directory) {
  std::vector<std::uint8_t> out;
  LittleEndian w(out);
  const auto at = [&] { return static_cast<std::uint32_t>(end + w.Size()); };
  if (end % 2 != 0) out.push_back(0);
  // Out-of-line values: the two resolutions and the software name.
  const std::uint32_t xres = at();
  w.U32(204);
  w.U32(1);
  const std::uint32_t yres = at();
  w.U32(page.fine ? 196 : 98);
  w.U32(1);
  const std::uint32_t software = at();
  for (const char c : kSoftware) out.push_back(static_cast<std::uint8_t>(c));
  if ((end + out.size()) % 2 != 0) out.push_back(0);

  const Entry entries[kEntries] = {
      {254, kLong, 1, 2},  // NewSubfileType: a page of a multi-page document
      {256, kLong, 1, static_cast<std::uint32_t>(page.width)},
      {257, kLong, 1, strip.rows},
      {258, kShort, 1, 1},                        // BitsPerSample
      {259, kShort, 1, 3},                        // Compression: CCITT Group 3
      {262, kShort, 1, 0},                        // Photometric: min-is-white
      {266, kShort, 1, page.msbFirst ? 1u : 2u},  // FillOrder
      {273, kLong, 1, strip.at},                  // StripOffsets
      {277, kShort, 1, 1},                        // SamplesPerPixel
      {278, kLong, 1, strip.rows},                // RowsPerStrip
      {279, kLong, 1, strip.size},
      {282, kRational, 1, xres},
      {283, kRational, 1, yres},
      {292, kLong, 1, page.twoDimensional ? 1u : 0u},  // T4Options
      {296, kShort, 1, 2},                             // ResolutionUnit: inch
      {297, kShort, 2, PageNumber(number, total)},     // PageNumber
      {305, kAscii, sizeof kSoftware, software},
      {327, kShort, 1, page.bad ? 2u : 0u},  // CleanFaxData: unclean or clean
  };
  directory = at();
  w.U16(static_cast<std::uint16_t>(kEntries));
  for (const Entry& e : entries) {
    w.U16(e.tag);
    w.U16(e.type);
    w.U32(e.count);
    w.U32(e.value);
  }
  w.U32(0);  // no next directory, until the next page links itself here
  return out;
}

std::vector<std::uint8_t> FileHeader() {
  std::vector<std::uint8_t> out;
  LittleEndian w(out);
  w.U16(0x4949);  // "II": little-endian
  w.U16(42);
  w.U32(0);  // the first directory's offset, once there is one
  return out;
}

}  // namespace tiff

std::vector<std::uint8_t> MakeFaxTiff(std::span<const FaxTiffPage> pages) {
  std::vector<std::uint8_t> out = tiff::FileHeader();
  std::size_t link = 4;
  const auto total = static_cast<std::uint32_t>(pages.size());
  for (std::uint32_t i = 0; i < total; ++i) {
    const FaxTiffPage& page = pages[i];
    const tiff::TStrip strip{
        static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(page.data.size()),
        static_cast<std::uint32_t>(CountT4Rows(page.data, {page.msbFirst, page.twoDimensional}))};
    out.insert(out.end(), page.data.begin(), page.data.end());
    std::uint64_t directory = 0;
    const std::vector<std::uint8_t> trailer =
        tiff::PageTrailer(page, strip, out.size(), i, total, directory);
    out.insert(out.end(), trailer.begin(), trailer.end());
    const std::vector<std::uint8_t> offset = tiff::Little32(static_cast<std::uint32_t>(directory));
    std::copy(offset.begin(), offset.end(), out.begin() + static_cast<std::ptrdiff_t>(link));
    link = out.size() - 4;
  }
  return out;
}

}  // namespace zqv
