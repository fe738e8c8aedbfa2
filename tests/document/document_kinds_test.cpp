#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"
#include "tools/document/document.h"
#include "tools/document/document_refused.h"
#include "zqv/tool_support.h"

namespace zqv::document {
namespace {

namespace fs = std::filesystem;

std::string PageData() {
  TBilevelPage page(kFaxWidth, 20);
  page.FillRect(100, 5, 900, 15);
  return EncodeT4Page(page, {});
}

TEST(DocumentKinds, FilesAreKnownByTheirBytesAndTheRestRefusedWithTheReason) {
  const testing_support::TempDir dir("zqv-document-kinds");
  std::string noise(2048, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<char>((i * 2654435761u) >> 11);
  }
  std::string msbFirst = PageData();
  zqv::T4EncodeOptions msb;
  msb.layout.msbFirst = true;
  const struct {
    std::string name;
    std::string bytes;
    std::optional<TDocumentKind> kind;  // none: refused
    std::string reason;
  } cases[] = {
      {"a.pdf", "%PDF-1.4\n...", TDocumentKind::Pdf, ""},
      {"a.png", "\x89PNG\r\n\x1a\n....", TDocumentKind::Png, ""},
      {"a.jpg", "\xFF\xD8\xFF\xE0....", TDocumentKind::Jpeg, ""},
      {"le.tif", std::string("II*\0\x08\0\0\0", 8), TDocumentKind::Tiff, ""},
      {"be.tif", std::string("MM\0*\0\0\0\x08", 8), TDocumentKind::Tiff, ""},
      {"a.txt", "Grüße,\tworld\r\n\fpage two\n", TDocumentKind::Text, ""},
      {"page.fax", PageData(), TDocumentKind::T4Page, ""},
      // The other bit order is not what the component sends: no page file, and no text.
      {"msb.fax", EncodeT4Page(TBilevelPage(kFaxWidth, 20), msb), std::nullopt, "none of"},
      {"a.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), std::nullopt, "audio (a WAV file)"},
      {"noise.bin", noise, std::nullopt, "it is none of PDF, PNG, JPEG, TIFF, UTF-8 text"},
      {"latin1.txt", "caf\xE9 au lait\n", std::nullopt, "none of"},
      {"nul.txt", std::string("text\0more", 9), std::nullopt, "none of"},
      {"empty", "", std::nullopt, "the file is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.Path() / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    if (c.kind) {
      EXPECT_EQ(DocumentKindOf(file.string()), *c.kind);
    } else {
      try {
        DocumentKindOf(file.string());
        ADD_FAILURE() << "not refused";
      } catch (const TDocumentRefused& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_THROW(DocumentKindOf((dir.Path() / "missing").string()), TDocumentRefused);
}

}  // namespace
}  // namespace zqv::document
