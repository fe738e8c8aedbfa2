#include "tools/document/pdf_document.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstring>

#include "tools/document/document_refused.h"
#include "tools/document/fitting.h"

namespace zqv::document {

namespace {

// poppler's complaints about a damaged file would go to stderr: the refusal says enough.
void Quiet(const std::string&, void*) {}

class TPdfDocument : public TDocument {
 public:
  TPdfDocument(std::unique_ptr<poppler::document> document, int first, int count)
      : document_(std::move(document)), first_(first), count_(count) {}

  TDocumentKind Kind() const override { return TDocumentKind::Pdf; }
  int Pages() const override { return count_; }

  zqv::TBilevelPage Page(int index, const TFaxFormat& format, TTone tone) const override {
    const int number = first_ + index + 1;
    std::unique_ptr<poppler::page> page(document_->create_page(number - 1));
    if (!page) throw TDocumentRefused("page " + std::to_string(number) + " cannot be read");
    // Points are 1/72 inch; a page wider than the fax line is rendered smaller.
    const poppler::rectf box = page->page_rect(poppler::media_box);
    const bool turned = page->orientation() == poppler::page::landscape ||
                        page->orientation() == poppler::page::seascape;
    const double widthInches = (turned ? box.height() : box.width()) / 72;
    const double lengthInches = (turned ? box.width() : box.height()) / 72;
    if (widthInches <= 0 || lengthInches <= 0) {
      throw TDocumentRefused("page " + std::to_string(number) + " has no size");
    }
    const double scale = std::min(
        {1.0, kFaxWidth / kFaxXDpi / widthInches, PaperLengthInches(format.paper) / lengthInches});
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_gray8);
    const poppler::image picture =
        renderer.render_page(page.get(), kFaxXDpi * scale, FaxYDpi(format) * scale);
    if (!picture.is_valid() || picture.width() <= 0 || picture.height() <= 0) {
      throw TDocumentRefused("page " + std::to_string(number) + " cannot be rendered");
    }
    TGrayImage image(picture.width(), picture.height());
    image.xDpi = kFaxXDpi;
    image.yDpi = FaxYDpi(format);
    for (int y = 0; y < image.rows; ++y) {
      std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width],
                  picture.const_data() + static_cast<std::ptrdiff_t>(y) * picture.bytes_per_row(),
                  static_cast<std::size_t>(image.width));
    }
    return ToBilevel(FitToFax(image, format), tone);
  }

 private:
  std::unique_ptr<poppler::document> document_;
  int first_;
  int count_;
};

}  // namespace

std::unique_ptr<TDocument> OpenPdf(const std::string& file, const TPageRange& range) {
  poppler::set_debug_error_function(&Quiet, nullptr);
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file));
  if (!document) throw TDocumentRefused("the PDF cannot be read");
  if (document->is_locked()) throw TDocumentRefused("the PDF is locked with a password");
  const int all = document->pages();
  if (all <= 0) throw TDocumentRefused("the PDF holds no page");
  const int first = range.first - 1;
  const int last = range.last > 0 ? std::min(range.last, all) : all;
  if (first >= last) {
    throw TDocumentRefused("the PDF has " + std::to_string(all) + " pages: none in the range");
  }
  return std::make_unique<TPdfDocument>(std::move(document), first, last - first);
}

}  // namespace zqv::document
