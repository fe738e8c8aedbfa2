// Fax pages as the worker writes them while they come: the data of each page arrives in pieces
// of any size, a page may pass its bound, and a page may hold no coded line. Whatever comes,
// the file streamed to disk is byte for byte the TIFF made at once of the pages kept (each cut
// at its bound, those without a coded line left out), and a full page takes no more.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/require.h"
#include "zqv/faxfile/fax_tiff.h"
#include "zqv/faxfile/fax_tiff_writer.h"
#include "zqv/faxfile/t4_rows.h"

namespace {

using zqv::fuzz::Require;

// 0xFE ends a piece, 0xFF a page; every other byte is page data.
constexpr std::uint8_t kPieceEnd = 0xFE;
constexpr std::uint8_t kPageEnd = 0xFF;

// A folder of this process's own on a memory file system, so that flushing costs little; it
// goes when the fuzzer ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/dev/shm/zqv-tiff-writer-fuzz-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const ScratchFolder folder;
  Require(!folder.Path().empty());
  return folder.Path();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  zqv::FaxTiffPage layout;
  layout.msbFirst = (data[0] & 1) != 0;
  layout.twoDimensional = (data[0] & 2) != 0;
  layout.fine = (data[0] & 4) != 0;
  const std::uint64_t pageLimit = 1 + data[1] * 8u;
  const std::string file = Folder() + "/fax.tif";
  std::filesystem::remove(file);

  std::vector<zqv::FaxTiffPage> kept;
  {
    zqv::TFaxTiffWriter writer(file, pageLimit);
    zqv::FaxTiffPage page = layout;  // what this page must hold
    std::string piece;
    bool begun = false;
    bool full = false;
    const auto addPiece = [&] {
      if (!begun) {
        writer.BeginPage(layout);
        begun = true;
      }
      // The page takes what its bound leaves; reaching the bound fills it.
      bool more = false;
      if (!full) {
        const std::size_t room = static_cast<std::size_t>(pageLimit - page.data.size());
        full = piece.size() >= room;
        page.data += piece.substr(0, room);
        more = !full;
      }
      Require(writer.AddPageData(piece) == more);
      Require(writer.PageFull() == full);
      Require(page.data.size() <= pageLimit);
      piece.clear();
    };
    const auto endPage = [&](bool bad) {
      if (!begun) writer.BeginPage(layout);
      const bool hasRows =
          zqv::CountT4Rows(page.data, {layout.msbFirst, layout.twoDimensional}) > 0;
      Require(writer.EndPage(bad) == hasRows);
      page.bad = bad;
      if (hasRows) kept.push_back(page);
      page = layout;
      begun = false;
      full = false;
    };
    for (std::size_t i = 2; i < size; ++i) {
      if (data[i] == kPieceEnd) {
        addPiece();
      } else if (data[i] == kPageEnd) {
        addPiece();
        endPage((i & 1) != 0);
      } else {
        piece.push_back(static_cast<char>(data[i]));
      }
    }
    if (!piece.empty() || begun) {
      addPiece();
      endPage(false);
    }
    Require(writer.Pages() == static_cast<std::int32_t>(kept.size()));
    if (kept.empty()) return 0;  // nothing to publish: the staged file goes with the writer
    Require(writer.Publish(zqv::TFileExisting::Replace) == file);
  }
  const std::vector<std::uint8_t> whole = zqv::MakeFaxTiff(kept);
  Require(ReadAll(file) == std::string(whole.begin(), whole.end()));
  return 0;
}
