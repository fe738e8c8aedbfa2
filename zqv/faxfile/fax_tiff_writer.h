#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zqv/faxfile/fax_tiff.h"
#include "zqv/faxfile/t4_rows.h"
#include "zqv/os/staged_file.h"

namespace zqv {

// A fax's pages written to a TIFF Class F file (as MakeFaxTiff lays them out) while they come,
// so that no page is held in memory: each page's data goes to the file as it arrives, its
// directory follows once it ends. The file is staged (TStagedFile) and appears only once
// published. EWriteError when a write fails.
class TFaxTiffWriter {
 public:
  // The most a page may hold. A page at 196 lines an inch is about 2300 lines (A4) to 2800
  // (B4), and a line of 1728 pixels in its worst MH coding about 1 KB: 8 MiB is three times
  // the longest page a machine sends, and ends a page that never ends.
  static constexpr std::uint64_t kPageLimit = 8u << 20;
  // TIFF offsets are 32-bit.
  static constexpr std::uint64_t kFileLimit = 0xFFFFFFFFu;

  explicit TFaxTiffWriter(const std::string& file, std::uint64_t pageLimit = kPageLimit,
                          std::uint64_t fileLimit = kFileLimit);

  // Starts a page laid out as `layout` says (its data and bad mark are not used).
  void BeginPage(const FaxTiffPage& layout);
  // Appends data to the page begun. False once the page may take no more (its limit or the
  // file's): the rest is dropped.
  bool AddPageData(std::string_view data);
  // Ends the page begun, marked unclean when bad. A page without a coded line is not kept:
  // false, and the file is as it was before the page.
  bool EndPage(bool bad);
  bool PageFull() const { return pageFull_; }
  // The page was cut by the file's limit rather than its own.
  bool FileFull() const { return fileFull_; }
  std::int32_t Pages() const { return static_cast<std::int32_t>(directories_.size()); }
  // Sets each page's number among the total and publishes the file (TStagedFile::Publish).
  std::string Publish(TFileExisting how);

 private:
  TStagedFile staged_;
  std::uint64_t pageLimit_;
  std::uint64_t fileLimit_;
  std::uint64_t link_ = 4;  // where the offset of the next directory goes
  std::vector<std::uint64_t> directories_;
  // The page in progress.
  std::optional<FaxTiffPage> page_;
  std::optional<TT4RowCounter> rows_;
  std::uint64_t stripAt_ = 0;
  std::uint64_t stripSize_ = 0;
  bool pageFull_ = false;
  bool fileFull_ = false;
};

// Writes MakeFaxTiff(pages) as file, whole or not at all (TStagedFile); returns the name it
// took. EWriteError on failure, leaving nothing behind.
std::string WriteFaxTiff(const std::string& file, std::span<const FaxTiffPage> pages,
                         TFileExisting how = TFileExisting::Refuse);

}  // namespace zqv
