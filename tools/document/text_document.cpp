#include "tools/document/text_document.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "tools/document/document_refused.h"
#include "tools/document/font_files.h"
#include "tools/document/text_renderer.h"

namespace zqv::document {

namespace {

// At 196 lines an inch: 28 rows is about 10 points.
constexpr int kFontRows = 28;
constexpr int kMargin = 96;      // left, right and bottom, about 12 mm
constexpr int kTopMargin = 120;  // below the header line

using TPageLines = std::vector<std::string>;

// The text in lines of at most `columns` characters, in pages of at most `rows` lines.
std::vector<TPageLines> Layout(std::string_view text, int columns, int rows) {
  std::vector<TPageLines> pages(1);
  std::string line;
  int column = 0;
  const auto endLine = [&] {
    if (static_cast<int>(pages.back().size()) >= rows) pages.emplace_back();
    pages.back().push_back(line);
    line.clear();
    column = 0;
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = NextCodePoint(text, at);
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      if (!line.empty()) endLine();
      pages.emplace_back();
    } else if (c == '\r') {
      continue;
    } else if (c == '\t') {
      do {
        if (column >= columns) endLine();
        line += ' ';
        ++column;
      } while (column % 8 != 0);
    } else {
      if (column >= columns) endLine();
      line.append(text.substr(start, at - start));
      ++column;
    }
  }
  if (!line.empty()) endLine();
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

class TTextDocument : public TDocument {
 public:
  TTextDocument(const std::string& text, const TPageRange& range)
      : font_(MonospaceFontFile(), kFontRows) {
    const int columns = (kFaxWidth - 2 * kMargin) / std::max(font_.Advance(), 1);
    const int fineRows = static_cast<int>(PaperLengthInches(TPaper::Letter) * 196);
    const int rows = (fineRows - kTopMargin - kMargin) / std::max(font_.LineHeight(), 1);
    pages_ = Layout(text, columns, rows);
    const int all = static_cast<int>(pages_.size());
    const int first = range.first - 1;
    const int last = range.last > 0 ? std::min(range.last, all) : all;
    if (first >= last) {
      throw TDocumentRefused("the text makes " + std::to_string(all) + " pages: none in the range");
    }
    pages_ = std::vector<TPageLines>(pages_.begin() + first, pages_.begin() + last);
  }

  TDocumentKind Kind() const override { return TDocumentKind::Text; }
  int Pages() const override { return static_cast<int>(pages_.size()); }

  zqv::TBilevelPage Page(int index, const TFaxFormat& format, TTone) const override {
    // Drawn fine, on the length of the shorter paper, so that a page holds as many lines on
    // either.
    TFaxFormat fine = format;
    fine.fine = true;
    zqv::TBilevelPage page(kFaxWidth, PageRows(fine));
    int y = kTopMargin;
    for (const std::string& line : pages_[static_cast<std::size_t>(index)]) {
      y = font_.Draw(page, kMargin, y, line);
    }
    return format.fine ? page : zqv::MergeRowPairs(page);
  }

 private:
  TTextRenderer font_;
  std::vector<TPageLines> pages_;
};

}  // namespace

bool LooksLikeText(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const char32_t c = NextCodePoint(bytes, at);
    if (c == 0xFFFD && !(at >= 3 && bytes.substr(at - 3, 3) == "\xEF\xBF\xBD")) return false;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
  }
  return true;
}

std::unique_ptr<TDocument> OpenText(const std::string& file, const TPageRange& range) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return std::make_unique<TTextDocument>(text, range);
  } catch (const TDocumentRefused&) {
    throw;
  } catch (const std::exception& e) {
    throw TDocumentRefused(std::string("the text cannot be drawn: ") + e.what());
  }
}

}  // namespace zqv::document
