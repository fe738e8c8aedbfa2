// Caller data as the answering machine turns it into a file name and a line: the input is the
// number, name and time, split at 0xFF. The name stays in the folder given, holds no more of
// the number than its bound and only bytes safe in a file name; the line holds only printable
// ASCII, whatever the caller sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "tools/zqv/call_naming.h"

namespace {

using zqv::fuzz::Require;

bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::vector<std::string> Fields(std::string_view bytes) {
  std::vector<std::string> fields(1);
  for (char c : bytes) {
    if (static_cast<std::uint8_t>(c) == 0xFF && fields.size() < 3) {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  fields.resize(3);
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields =
      Fields(std::string_view(reinterpret_cast<const char*>(data), size));
  const zqv::cli::Caller caller{fields[0], fields[1], fields[2]};

  const std::string part = zqv::cli::NumberInFileName(caller.number);
  Require(!part.empty() && part.size() <= zqv::cli::kMostNumberInFileName);
  const bool marker = part == "unknown" || part == "withheld" || part == "unavailable";
  Require(marker || std::all_of(part.begin(), part.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '+' || c == '_';
          }));
  // The digits a caller sent are the ones in the name, in order, up to the bound.
  if (!marker) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char sent = caller.number[i];
      Require(part[i] == (((sent >= '0' && sent <= '9') || sent == '+') ? sent : '_'));
    }
  }

  const std::filesystem::path dir = "messages";
  const std::filesystem::path path = zqv::cli::MessagePath(dir.string(), caller.number, ".wav");
  Require(path.parent_path() == dir);
  const std::string name = path.filename().string();
  Require(name.size() <= 16 + zqv::cli::kMostNumberInFileName + 4);
  Require(name.ends_with("-" + part + ".wav"));
  Require(name != "." && name != ".." && name.find('/') == std::string::npos);

  const std::string line = zqv::cli::CallLine(7, caller, "message");
  Require(Printable(line));
  Require(line.starts_with("call 7: ") && line.ends_with(": message"));
  Require(Printable(zqv::cli::CallerText(caller.number)));
  return 0;
}
