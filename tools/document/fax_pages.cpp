#include "tools/document/fax_pages.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "tools/document/document_refused.h"
#include "tools/document/header_line.h"

namespace zqv::document {

namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TDocumentRefused("'" + file + "': cannot open the file");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<TFaxPage> MakeFaxPages(const std::vector<std::string>& files,
                                   const TFaxPageOptions& options) {
  std::vector<std::unique_ptr<TDocument>> documents;
  int total = 0;
  for (const std::string& file : files) {
    try {
      documents.push_back(OpenDocument(file, options.range));
    } catch (const TDocumentRefused& e) {
      throw TDocumentRefused("'" + file + "': " + e.what());
    }
    if (documents.back()->Kind() != TDocumentKind::T4Page) total += documents.back()->Pages();
  }
  std::optional<THeaderStamp> stamp;
  if (options.header && total > 0) stamp.emplace(*options.header);
  std::vector<TFaxPage> pages;
  int number = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TDocument& document = *documents[i];
    if (document.Kind() == TDocumentKind::T4Page) {
      pages.push_back({ReadAll(files[i]), files[i], true});
      continue;
    }
    for (int p = 0; p < document.Pages(); ++p) {
      try {
        zqv::TBilevelPage page = document.Page(p, options.format, options.tone);
        ++number;
        if (stamp) stamp->Stamp(page, number, total, options.format.fine);
        pages.push_back({zqv::EncodeT4Page(page, options.coding), files[i], false});
      } catch (const TDocumentRefused& e) {
        throw TDocumentRefused("'" + files[i] + "': " + e.what());
      }
    }
  }
  return pages;
}

}  // namespace zqv::document
