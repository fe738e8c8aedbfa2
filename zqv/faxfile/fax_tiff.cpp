#include "zqv/faxfile/fax_tiff.h"

#include "zqv/faxfile/t4_rows.h"

namespace zqv {
namespace {

enum : std::uint16_t { kShort = 3, kLong = 4, kRational = 5, kAscii = 2 };

// Longer than four bytes: a value that short would have to stand in its entry.
constexpr char kSoftware[] = "zqv fax receive";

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
  void PutU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(out_.size()); }
  void Align() {
    if (out_.size() % 2 != 0) out_.push_back(0);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;  // the value itself (left-justified for shorts) or its offset
};

// Writes the page's strip, values and IFD; returns the IFD's offset.
std::uint32_t WritePage(LittleEndian& w, std::vector<std::uint8_t>& out, const FaxTiffPage& page,
                        std::uint32_t number, std::uint32_t total) {
  const std::uint32_t strip = w.Size();
  for (const char c : page.data) out.push_back(static_cast<std::uint8_t>(c));
  w.Align();
  // Out-of-line values: the two resolutions and the software name.
  const std::uint32_t xres = w.Size();
  w.U32(204);
  w.U32(1);
  const std::uint32_t yres = w.Size();
  w.U32(page.fine ? 196 : 98);
  w.U32(1);
  const std::uint32_t software = w.Size();
  for (const char c : kSoftware) out.push_back(static_cast<std::uint8_t>(c));
  w.Align();

  const auto rows =
      static_cast<std::uint32_t>(CountT4Rows(page.data, {page.msbFirst, page.twoDimensional}));
  const Entry entries[] = {
      {254, kLong, 1, 2},  // NewSubfileType: a page of a multi-page document
      {256, kLong, 1, static_cast<std::uint32_t>(page.width)},
      {257, kLong, 1, rows},
      {258, kShort, 1, 1},                        // BitsPerSample
      {259, kShort, 1, 3},                        // Compression: CCITT Group 3
      {262, kShort, 1, 0},                        // Photometric: min-is-white
      {266, kShort, 1, page.msbFirst ? 1u : 2u},  // FillOrder
      {273, kLong, 1, strip},                     // StripOffsets
      {277, kShort, 1, 1},                        // SamplesPerPixel
      {278, kLong, 1, rows},                      // RowsPerStrip
      {279, kLong, 1, static_cast<std::uint32_t>(page.data.size())},
      {282, kRational, 1, xres},
      {283, kRational, 1, yres},
      {292, kLong, 1, page.twoDimensional ? 1u : 0u},        // T4Options
      {296, kShort, 1, 2},                                   // ResolutionUnit: inch
      {297, kShort, 2, (number & 0xFFFFu) | (total << 16)},  // PageNumber
      {305, kAscii, sizeof kSoftware, software},
      {327, kShort, 1, page.bad ? 2u : 0u},  // CleanFaxData: unclean or clean
  };
  const std::uint32_t ifd = w.Size();
  w.U16(static_cast<std::uint16_t>(std::size(entries)));
  for (const Entry& e : entries) {
    w.U16(e.tag);
    w.U16(e.type);
    w.U32(e.count);
    w.U32(e.value);
  }
  w.U32(0);  // no next IFD, until the next page links itself here
  return ifd;
}

}  // namespace

std::vector<std::uint8_t> MakeFaxTiff(std::span<const FaxTiffPage> pages) {
  std::vector<std::uint8_t> out;
  LittleEndian w(out);
  w.U16(0x4949);  // "II": little-endian
  w.U16(42);
  std::size_t link = out.size();  // where the offset of the next IFD goes
  w.U32(0);
  const auto total = static_cast<std::uint32_t>(pages.size());
  for (std::uint32_t i = 0; i < total; ++i) {
    w.PutU32(link, WritePage(w, out, pages[i], i, total));
    link = out.size() - 4;
  }
  return out;
}

std::string WriteFaxTiff(const std::string& file, std::span<const FaxTiffPage> pages,
                         TFileExisting how) {
  return WriteFileWhole(file, MakeFaxTiff(pages), how);
}

}  // namespace zqv
