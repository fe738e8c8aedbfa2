#include "tools/zqv/fax_conversion.h"

#include <chrono>
#include <fstream>

#include "tools/document/document_refused.h"
#include "tools/document/fax_pages.h"
#include "tools/document/fax_pdf.h"
#include "tools/document/header_line.h"
#include "tools/zqv/play_checks.h"

namespace zqv::cli {

namespace {

zqv::document::TFaxPageOptions PageOptions(const FaxPageOptions& options) {
  zqv::document::TFaxPageOptions pages;
  // As the component's class 2.0 set-up asks: fine, one-dimensional, least significant bit
  // first, no minimum scan time.
  pages.format.fine = true;
  pages.format.paper = options.letter ? zqv::document::TPaper::Letter : zqv::document::TPaper::A4;
  pages.tone = options.dither ? zqv::document::TTone::Dither : zqv::document::TTone::Auto;
  pages.range = {options.firstPage, options.lastPage};
  if (options.header) {
    pages.header = zqv::document::HeaderText(std::chrono::system_clock::now(), options.headerText);
  }
  return pages;
}

void WritePage(const std::filesystem::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

bool PrepareFaxFiles(std::vector<Step>& steps, const FaxPageOptions& options,
                     const std::function<std::filesystem::path()>& scratch, Console& console) {
  const zqv::document::TFaxPageOptions pageOptions = PageOptions(options);
  // Every step's documents are opened and drawn before the call, so that a refusal comes first.
  std::vector<std::vector<zqv::document::TFaxPage>> made(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Fax) continue;
    try {
      made[i] = zqv::document::MakeFaxPages(SplitFileList(steps[i].files), pageOptions);
    } catch (const zqv::document::TDocumentRefused& e) {
      console.Note("zqv: " + StepName(i, steps[i]) + ": cannot fax " + e.what());
      return false;
    } catch (const std::exception& e) {
      console.Note("zqv: " + StepName(i, steps[i]) + ": cannot convert: " + e.what());
      return false;
    }
  }
  int files = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    bool convertedAny = false;
    std::string list;
    for (const zqv::document::TFaxPage& page : made[i]) {
      std::string use = page.source;
      if (!page.unchanged) {
        use = (scratch() / ("page-" + std::to_string(++files) + ".fax")).string();
        try {
          WritePage(use, page.data);
        } catch (const std::exception& e) {
          console.Note("zqv: " + StepName(i, steps[i]) + ": " + e.what());
          return false;
        }
        convertedAny = true;
      }
      if (!list.empty()) list += ',';
      list += use;
    }
    if (!convertedAny) continue;
    steps[i].converted = list;
    console.Note("zqv: " + steps[i].files + ": " + std::to_string(made[i].size()) +
                 " page(s) for the fax");
  }
  return true;
}

std::string WriteReceivedPdf(const std::string& tiff, zqv::TFileExisting how) {
  return zqv::document::WriteFaxPdf(
      tiff, std::filesystem::path(tiff).replace_extension(".pdf").string(), how);
}

std::string FaxFilesHelp() {
  return "                       FILES: PDF, PNG, JPEG, TIFF (any compression and page\n"
         "                       count) or UTF-8 text, each page fitted to the fax width\n"
         "                       (1728 pixels, fine resolution) and coded one-dimensionally;\n"
         "                       T.4 page files (zqv-faxpage make) go unchanged\n";
}

}  // namespace zqv::cli
