// zqv-faxpage: makes fax page files, of the sample page or of documents, and decodes page data
// back to pictures.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "png_file.h"
#include "test_page.h"
#include "tiff_pages.h"
#include "tools/document/document_refused.h"
#include "tools/document/fax_pages.h"
#include "tools/document/header_line.h"
#include "zqv/tool_support.h"

namespace {

using namespace zqv::faxpage;

constexpr const char* Usage =
    "Usage: zqv-faxpage make [OPTIONS] [DOCUMENT] OUT.fax\n"
    "  or:  zqv-faxpage decode [--msb-first] [--mr] [--normal] IN.fax OUT.png\n"
    "  or:  zqv-faxpage decode IN.tif OUT.png\n"
    "\n"
    "Makes fax page files and decodes them to pictures.\n"
    "\n"
    "  make        without DOCUMENT, draw the sample page; with one, convert it: PDF,\n"
    "              PNG, JPEG, TIFF (any compression and page count) or UTF-8 text.\n"
    "              Page n of several goes to OUT-n.fax. A T.4 page file is copied.\n"
    "  decode      turn page data back into a PNG picture; page n of a TIFF goes to\n"
    "              OUT-n.png\n"
    "\n"
    "Page data is T.4, 1728 pixels a line at 204 dots an inch, each EOL ending on a\n"
    "byte boundary, RTC at the end; by default one-dimensional (MH), fine resolution\n"
    "(196 lines an inch), least significant bit first, as the component's class 2.0\n"
    "calls send it.\n"
    "\n"
    "  --msb-first       most significant bit first\n"
    "  --mr              two-dimensional coding (MR)\n"
    "  --normal          98 lines an inch\n"
    "  --scan-ms MS      fill bits so that a line takes at least MS ms at 9600 bit/s\n"
    "  --paper a4|letter the page length documents are fitted to (default a4)\n"
    "  --pages FROM-TO   the pages of the document to take (also FROM- or N)\n"
    "  --dither          error diffusion for every page (default: chosen from the\n"
    "                    page: photos diffused, text and line art by threshold)\n"
    "  --threshold       a threshold for every page\n"
    "  --header TEXT     a header line at the top of each page: date, time, TEXT and\n"
    "                    page n/m (default: none)\n"
    "  --font-dir DIR    the sample page's fonts (default " ZQV_FAXPAGE_FONT_DIR
    ")\n"
    "  -h, --help        show this text\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments, 3 the document cannot be\n"
    "converted.\n";

struct TOptions {
  std::string Command;
  zqv::document::TFaxPageOptions Pages;
  std::string FontDir = ZQV_FAXPAGE_FONT_DIR;
  std::vector<std::string> Files;
};

int Count(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < 0) {
    throw std::invalid_argument(what + " must be a number: " + text);
  }
  return value;
}

zqv::document::TPageRange Range(const std::string& text) {
  const auto dash = text.find('-');
  if (dash == std::string::npos) {
    const int page = Count(text, "--pages");
    return {page, page};
  }
  zqv::document::TPageRange range;
  range.first = dash == 0 ? 1 : Count(text.substr(0, dash), "--pages");
  range.last = dash + 1 == text.size() ? 0 : Count(text.substr(dash + 1), "--pages");
  if (range.first < 1 || (range.last != 0 && range.last < range.first)) {
    throw std::invalid_argument("--pages takes FROM-TO, pages from 1: " + text);
  }
  return range;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  if (argc < 2) {
    throw std::invalid_argument("no command");
  }
  options.Command = argv[1];
  zqv::document::TFaxPageOptions& pages = options.Pages;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--msb-first") {
      pages.coding.layout.msbFirst = true;
    } else if (arg == "--mr") {
      pages.coding.layout.twoDimensional = true;
    } else if (arg == "--normal") {
      pages.format.fine = false;
    } else if (arg == "--dither") {
      pages.tone = zqv::document::TTone::Dither;
    } else if (arg == "--threshold") {
      pages.tone = zqv::document::TTone::Threshold;
    } else if (arg == "--scan-ms" && valued) {
      pages.coding.minimumLineBits = zqv::MinimumLineBits(9600, Count(argv[++i], arg));
    } else if (arg == "--paper" && valued) {
      const std::string paper = argv[++i];
      if (paper != "a4" && paper != "letter") throw std::invalid_argument("--paper a4 or letter");
      pages.format.paper =
          paper == "a4" ? zqv::document::TPaper::A4 : zqv::document::TPaper::Letter;
    } else if (arg == "--pages" && valued) {
      pages.range = Range(argv[++i]);
    } else if (arg == "--header" && valued) {
      pages.header = zqv::document::HeaderText(std::chrono::system_clock::now(), argv[++i]);
    } else if (arg == "--font-dir" && valued) {
      options.FontDir = argv[++i];
    } else if (arg.starts_with("--")) {
      throw std::invalid_argument("unknown option " + arg);
    } else {
      options.Files.push_back(arg);
    }
  }
  pages.coding.kFactor = pages.format.fine ? 4 : 2;
  if (options.Command == "make") {
    if (options.Files.empty() || options.Files.size() > 2) {
      throw std::invalid_argument("wrong number of files");
    }
  } else if (options.Command == "decode") {
    if (options.Files.size() != 2) throw std::invalid_argument("wrong number of files");
  } else {
    throw std::invalid_argument("unknown command " + options.Command);
  }
  return options;
}

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot open " + name);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + name);
  }
}

std::string Layout(const zqv::T4Layout& layout) {
  return std::string(layout.twoDimensional ? "MR" : "MH") + ", " +
         (layout.msbFirst ? "most significant bit first" : "least significant bit first");
}

void Make(const TOptions& options) {
  const zqv::T4EncodeOptions& coding = options.Pages.coding;
  if (options.Files.size() == 1) {
    TPageBitmap page = ComposeTestPage(options.FontDir);
    const std::string data = zqv::EncodeT4Page(page, coding);
    // The data must decode to the very page it was made from.
    if (zqv::DecodeT4Page(data, page.Width(), coding.layout).page != page) {
      throw std::runtime_error("the coded page does not decode to the drawn page");
    }
    WriteFile(options.Files[0], std::vector<std::uint8_t>(data.begin(), data.end()));
    std::printf("%s: %d lines of %d pixels, %zu bytes, %s\n", options.Files[0].c_str(), page.Rows(),
                page.Width(), data.size(), Layout(coding.layout).c_str());
    return;
  }
  const auto pages = zqv::document::MakeFaxPages({options.Files[0]}, options.Pages);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string out =
        pages.size() == 1 ? options.Files[1] : PageFileName(options.Files[1], i + 1);
    WriteFile(out, std::vector<std::uint8_t>(pages[i].data.begin(), pages[i].data.end()));
    const int rows = zqv::CountT4Rows(pages[i].data, coding.layout);
    if (pages[i].unchanged) {
      std::printf("%s: a T.4 page file, copied unchanged to %s\n", options.Files[0].c_str(),
                  out.c_str());
    } else {
      std::printf("%s: page %zu/%zu, %d lines, %zu bytes, %s, to %s\n", options.Files[0].c_str(),
                  i + 1, pages.size(), rows, pages[i].data.size(), Layout(coding.layout).c_str(),
                  out.c_str());
    }
  }
}

void Decode(const TOptions& options) {
  std::vector<std::uint8_t> data = ReadFile(options.Files[0]);
  if (IsTiff(data)) {
    ForEachTiffPage(std::move(data), [&](const TPageBitmap& page, std::size_t number) {
      const std::string out = PageFileName(options.Files[1], number);
      WritePng(page, out);
      std::printf("%s: page %zu, %d lines of %d pixels decoded to %s\n", options.Files[0].c_str(),
                  number, page.Rows(), page.Width(), out.c_str());
    });
    return;
  }
  const zqv::T4Layout layout = options.Pages.coding.layout;
  const zqv::T4Decoded decoded = zqv::DecodeT4Page(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), PageWidth, layout);
  if (decoded.page.Rows() == 0) throw std::runtime_error("no coded line found");
  if (decoded.badLines > 0) {
    throw std::runtime_error(std::to_string(decoded.badLines) + " of " +
                             std::to_string(decoded.page.Rows()) + " lines do not decode");
  }
  WritePng(decoded.page, options.Files[1]);
  std::printf("%s: %d lines of %d pixels decoded (%s) to %s\n", options.Files[0].c_str(),
              decoded.page.Rows(), decoded.page.Width(), Layout(layout).c_str(),
              options.Files[1].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // -h, --help or --version anywhere before "--" answers at once, as in every ZQV tool.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto asked = [&](std::initializer_list<const char*> names) {
    for (const std::string& arg : args) {
      if (arg == "--") return false;
      for (const char* name : names) {
        if (arg == name) return true;
      }
    }
    return false;
  };
  if (asked({"-h", "--help"})) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (asked({"--version"})) {
    std::fputs("zqv-faxpage (ZQV) " ZQV_VERSION "\n", stdout);
    return 0;
  }
  TOptions options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "zqv-faxpage: %s; see zqv-faxpage --help\n", e.what());
    return 2;
  }
  try {
    if (options.Command == "make") {
      Make(options);
    } else {
      Decode(options);
    }
  } catch (const zqv::document::TDocumentRefused& e) {
    std::fprintf(stderr, "zqv-faxpage: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv-faxpage: %s\n", e.what());
    return 1;
  }
  return 0;
}
