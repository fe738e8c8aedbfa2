#include "tiff_pages.h"

#include <filesystem>

#include "tools/document/bilevel_tiff.h"

namespace zqv::faxpage {

bool IsTiff(const std::vector<std::uint8_t>& bytes) {
  return zqv::document::IsTiff(bytes);
}

void ForEachTiffPage(std::vector<std::uint8_t> bytes, const TTakePage& take) {
  zqv::document::ForEachBilevelPage(std::move(bytes), take);
}

std::string PageFileName(const std::string& name, std::size_t page) {
  const std::filesystem::path path(name);
  std::filesystem::path numbered = path;
  numbered.replace_filename(path.stem().string() + "-" + std::to_string(page) +
                            path.extension().string());
  return numbered.string();
}

}  // namespace zqv::faxpage
