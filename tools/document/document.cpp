#include "tools/document/document.h"

#include <fstream>
#include <stdexcept>

#include "tools/document/document_refused.h"
#include "tools/document/pdf_document.h"
#include "tools/document/picture_document.h"
#include "tools/document/t4_page_file.h"
#include "tools/document/text_document.h"
#include "tools/document/tiff_document.h"

namespace zqv::document {

namespace {

std::string Head(const std::string& file, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TDocumentRefused("cannot open the file");
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A page file goes as it is: it has one page, drawn by whoever made it.
class TT4PageDocument : public TDocument {
 public:
  TDocumentKind Kind() const override { return TDocumentKind::T4Page; }
  int Pages() const override { return 1; }
  zqv::TBilevelPage Page(int, const TFaxFormat&, TTone) const override {
    throw std::logic_error("a T.4 page file is sent as it is");
  }
};

}  // namespace

std::string KindName(TDocumentKind kind) {
  switch (kind) {
    case TDocumentKind::Pdf:
      return "PDF";
    case TDocumentKind::Png:
      return "PNG picture";
    case TDocumentKind::Jpeg:
      return "JPEG picture";
    case TDocumentKind::Tiff:
      return "TIFF";
    case TDocumentKind::Text:
      return "text";
    case TDocumentKind::T4Page:
      return "T.4 page file";
  }
  return "document";
}

TDocumentKind DocumentKindOf(const std::string& file) {
  // Text is looked at whole, up to this much; the other kinds by their first bytes.
  constexpr std::size_t kTextLook = 1 << 20;
  const std::string head = Head(file, kTextLook);
  if (head.empty()) throw TDocumentRefused("the file is empty");
  if (head.starts_with("%PDF-")) return TDocumentKind::Pdf;
  if (head.starts_with("\x89PNG\r\n\x1a\n")) return TDocumentKind::Png;
  if (head.starts_with("\xFF\xD8\xFF")) return TDocumentKind::Jpeg;
  if (head.starts_with(std::string("II*\0", 4)) || head.starts_with(std::string("MM\0*", 4))) {
    return TDocumentKind::Tiff;
  }
  if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WAVE") {
    throw TDocumentRefused("it is audio (a WAV file), not a document");
  }
  if (LooksLikeT4Page(head)) return TDocumentKind::T4Page;
  if (LooksLikeText(head)) return TDocumentKind::Text;
  throw TDocumentRefused("it is none of PDF, PNG, JPEG, TIFF, UTF-8 text or a T.4 page file");
}

std::unique_ptr<TDocument> OpenDocument(const std::string& file, const TPageRange& range) {
  if (range.first < 1 || (range.last != 0 && range.last < range.first)) {
    throw TDocumentRefused("the page range is empty");
  }
  switch (DocumentKindOf(file)) {
    case TDocumentKind::Pdf:
      return OpenPdf(file, range);
    case TDocumentKind::Png:
      return OpenPicture(file, TDocumentKind::Png, range);
    case TDocumentKind::Jpeg:
      return OpenPicture(file, TDocumentKind::Jpeg, range);
    case TDocumentKind::Tiff:
      return OpenTiff(file, range);
    case TDocumentKind::Text:
      return OpenText(file, range);
    case TDocumentKind::T4Page:
      return std::make_unique<TT4PageDocument>();
  }
  throw std::logic_error("unknown document kind");
}

}  // namespace zqv::document
