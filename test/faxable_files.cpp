#include "test/faxable_files.h"

#include <chrono>
#include <fstream>

#include "tools/audio/temp_folder.h"
#include "tools/document/document_refused.h"
#include "tools/document/fax_pages.h"
#include "tools/document/header_line.h"
#include "zqv/tool_support.h"

namespace {

bool IsDocument(const std::string& name) {
  try {
    return zqv::document::DocumentKindOf(name) != zqv::document::TDocumentKind::T4Page;
  } catch (const zqv::document::TDocumentRefused&) {
    return false;  // the component sends it as it is
  }
}

}  // namespace

TFaxableFiles::TFaxableFiles(const std::string& files) {
  const std::vector<std::string> names = zqv::SplitFileList(files);
  std::vector<std::string> documents;
  for (const std::string& name : names) {
    if (IsDocument(name)) documents.push_back(name);
  }
  if (documents.empty()) {
    list_ = files;
    return;
  }
  zqv::document::TFaxPageOptions options;
  options.header = zqv::document::HeaderText(std::chrono::system_clock::now(), "");
  const std::vector<zqv::document::TFaxPage> pages =
      zqv::document::MakeFaxPages(documents, options);
  folder_ = std::make_unique<zqv::audio::TempFolder>("zqv-dialog-fax");
  std::size_t next = 0;
  for (const std::string& name : names) {
    std::string use = name;
    if (next < pages.size() && pages[next].source == name && IsDocument(name)) {
      use.clear();
      for (; next < pages.size() && pages[next].source == name; ++next) {
        const auto file = folder_->Path() / ("page-" + std::to_string(++pages_) + ".fax");
        std::ofstream(file, std::ios::binary) << pages[next].data;
        use += (use.empty() ? "" : ",") + file.string();
      }
      converted_.push_back(name);
    }
    if (!list_.empty()) list_ += ',';
    list_ += use;
  }
}

TFaxableFiles::~TFaxableFiles() = default;
