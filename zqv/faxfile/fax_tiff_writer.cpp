#include "zqv/faxfile/fax_tiff_writer.h"

#include <algorithm>

#include "zqv/faxfile/tiff_layout.h"

namespace zqv {

TFaxTiffWriter::TFaxTiffWriter(const std::string& file, std::uint64_t pageLimit,
                               std::uint64_t fileLimit)
    : staged_(file), pageLimit_(pageLimit), fileLimit_(fileLimit) {
  staged_.Append(tiff::FileHeader());
}

void TFaxTiffWriter::BeginPage(const FaxTiffPage& layout) {
  page_ = layout;
  page_->data.clear();
  rows_.emplace(T4Layout{layout.msbFirst, layout.twoDimensional});
  stripAt_ = staged_.Size();
  stripSize_ = 0;
  pageFull_ = false;
}

bool TFaxTiffWriter::AddPageData(std::string_view data) {
  if (!page_ || pageFull_) return false;
  // The file keeps room for the page's directory, and 32-bit offsets for all of it.
  const std::uint64_t fileRoom =
      fileLimit_ > stripAt_ + tiff::kTrailerSize ? fileLimit_ - stripAt_ - tiff::kTrailerSize : 0;
  const std::uint64_t limit = std::min(pageLimit_, fileRoom);
  const std::uint64_t room = limit > stripSize_ ? limit - stripSize_ : 0;
  if (data.size() >= room) {
    data = data.substr(0, static_cast<std::size_t>(room));
    pageFull_ = true;
    fileFull_ = fileRoom < pageLimit_;
  }
  staged_.Append({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  rows_->Add(data);
  stripSize_ += data.size();
  return !pageFull_;
}

bool TFaxTiffWriter::EndPage(bool bad) {
  if (!page_) return false;
  const std::uint64_t rows = rows_->Rows();
  if (rows == 0) {
    // No coded line: readers reject a page of no length.
    staged_.Truncate(stripAt_);
    page_.reset();
    return false;
  }
  page_->bad = bad;
  const tiff::TStrip strip{static_cast<std::uint32_t>(stripAt_),
                           static_cast<std::uint32_t>(stripSize_),
                           static_cast<std::uint32_t>(rows)};
  std::uint64_t directory = 0;
  const auto number = static_cast<std::uint32_t>(directories_.size());
  staged_.Append(tiff::PageTrailer(*page_, strip, staged_.Size(), number, 0, directory));
  staged_.WriteAt(link_, tiff::Little32(static_cast<std::uint32_t>(directory)));
  link_ = staged_.Size() - 4;
  directories_.push_back(directory);
  page_.reset();
  return true;
}

std::string TFaxTiffWriter::Publish(TFileExisting how) {
  const auto total = static_cast<std::uint32_t>(directories_.size());
  for (std::uint32_t i = 0; i < total; ++i) {
    staged_.WriteAt(directories_[i] + tiff::kPageNumberAt,
                    tiff::Little32(tiff::PageNumber(i, total)));
  }
  return staged_.Publish(how);
}

std::string WriteFaxTiff(const std::string& file, std::span<const FaxTiffPage> pages,
                         TFileExisting how) {
  return WriteFileWhole(file, MakeFaxTiff(pages), how);
}

}  // namespace zqv
