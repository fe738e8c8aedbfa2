// zqv-faxpage: makes the sample fax page and decodes page data back to a picture.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "mh_codec.h"
#include "png_file.h"
#include "test_page.h"
#include "tiff_pages.h"

namespace {

using namespace zqv::faxpage;

constexpr const char* Usage =
    "Usage: zqv-faxpage make [--msb-first] [--font-dir DIR] OUT.fax\n"
    "  or:  zqv-faxpage decode [--msb-first] IN.fax OUT.png\n"
    "  or:  zqv-faxpage decode IN.tif OUT.png\n"
    "\n"
    "Makes fax pages and decodes them to pictures: page N of a TIFF goes to OUT-N.png.\n"
    "\n"
    "Page data is one-dimensional T.4 (MH), fine resolution, 1728 pixels a line, each EOL\n"
    "ending on a byte boundary, RTC at the end; least significant bit first unless\n"
    "--msb-first. The fonts default to " ZQV_FAXPAGE_FONT_DIR
    ".\n"
    "\n"
    "  make        draw the sample page and write its page data to OUT.fax\n"
    "  decode      turn page data back into a PNG picture\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

struct TOptions {
  std::string Command;
  TMhFormat Format;
  std::string FontDir = ZQV_FAXPAGE_FONT_DIR;
  std::vector<std::string> Files;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  if (argc < 2) {
    throw std::invalid_argument("no command");
  }
  options.Command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--msb-first") {
      options.Format.MsbFirst = true;
    } else if (arg == "--font-dir" && i + 1 < argc) {
      options.FontDir = argv[++i];
    } else if (arg.starts_with("--")) {
      throw std::invalid_argument("unknown option " + arg);
    } else {
      options.Files.push_back(arg);
    }
  }
  const std::size_t files = options.Command == "make" ? 1 : options.Command == "decode" ? 2 : 0;
  if (files == 0) {
    throw std::invalid_argument("unknown command " + options.Command);
  }
  if (options.Files.size() != files) {
    throw std::invalid_argument("wrong number of files");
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

const char* BitOrder(TMhFormat format) {
  return format.MsbFirst ? "most significant bit first" : "least significant bit first";
}

void Make(const TOptions& options) {
  const TPageBitmap page = ComposeTestPage(options.FontDir);
  const std::vector<std::uint8_t> data = EncodeMh(page, options.Format);
  // The data must decode, with libtiff, to the very page it was made from.
  if (DecodeMh(data, page.Width(), options.Format) != page) {
    throw std::runtime_error("the coded page does not decode to the drawn page");
  }
  WriteFile(options.Files[0], data);
  std::printf("%s: %d lines of %d pixels, %zu bytes, %s; libtiff decodes it unchanged\n",
              options.Files[0].c_str(), page.Rows(), page.Width(), data.size(),
              BitOrder(options.Format));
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
  const TPageBitmap page = DecodeMh(data, PageWidth, options.Format);
  WritePng(page, options.Files[1]);
  std::printf("%s: %d lines of %d pixels decoded (%s) to %s\n", options.Files[0].c_str(),
              page.Rows(), page.Width(), BitOrder(options.Format), options.Files[1].c_str());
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zqv-faxpage: %s\n", e.what());
    return 1;
  }
  return 0;
}
