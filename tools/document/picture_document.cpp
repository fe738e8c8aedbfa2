#include "tools/document/picture_document.h"

#include "tools/document/document_refused.h"
#include "tools/document/fitting.h"
#include "tools/document/picture_files.h"

namespace zqv::document {

namespace {

class TPictureDocument : public TDocument {
 public:
  TPictureDocument(TGrayImage image, TDocumentKind kind) : image_(std::move(image)), kind_(kind) {}
  TDocumentKind Kind() const override { return kind_; }
  int Pages() const override { return 1; }
  zqv::TBilevelPage Page(int, const TFaxFormat& format, TTone tone) const override {
    return ToBilevel(FitToFax(image_, format), tone);
  }

 private:
  TGrayImage image_;
  TDocumentKind kind_;
};

}  // namespace

std::unique_ptr<TDocument> OpenPicture(const std::string& file, TDocumentKind kind,
                                       const TPageRange& range) {
  if (range.first > 1) throw TDocumentRefused("a picture has one page: none in the range");
  TGrayImage image = kind == TDocumentKind::Png ? LoadPng(file) : LoadJpeg(file);
  return std::make_unique<TPictureDocument>(std::move(image), kind);
}

}  // namespace zqv::document
