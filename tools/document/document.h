#pragma once

// Documents made into fax pages: PDF, PNG, JPEG, TIFF (fax TIFFs recoded, others fitted like
// pictures), UTF-8 text, and T.4 page files, which go unchanged.

#include <memory>
#include <optional>
#include <string>

#include "tools/document/fax_format.h"
#include "tools/document/tone.h"
#include "zqv/tool_support.h"

namespace zqv::document {

enum class TDocumentKind { Pdf, Png, Jpeg, Tiff, Text, T4Page };

// The pages to take of a document, from 1; `last` 0 for up to the end.
struct TPageRange {
  int first = 1;
  int last = 0;
};

class TDocument {
 public:
  virtual ~TDocument() = default;
  virtual TDocumentKind Kind() const = 0;
  // The pages of the range.
  virtual int Pages() const = 0;
  // Page `index` (from 0 within the range) in black and white at the format's resolution,
  // 1728 pixels wide. TDocumentRefused when it cannot be fitted or read; a T.4 page file has
  // no pages to draw (its data goes as it is).
  virtual zqv::TBilevelPage Page(int index, const TFaxFormat& format, TTone tone) const = 0;
};

// What kind of document the file holds, by its bytes; TDocumentRefused with the reason when it
// is none of them (audio, another binary file, an empty file).
TDocumentKind DocumentKindOf(const std::string& file);

// Opens the document; TDocumentRefused when it is none the kinds, holds no pages (an empty PDF)
// or the range takes none of them.
std::unique_ptr<TDocument> OpenDocument(const std::string& file, const TPageRange& range = {});

// The kind as people say it ("PDF", "T.4 page file").
std::string KindName(TDocumentKind kind);

}  // namespace zqv::document
