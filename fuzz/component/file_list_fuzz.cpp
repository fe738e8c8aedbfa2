// File lists from arbitrary text: the names hold no comma and are never empty, and joined
// by commas they give the text back without its empty names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "zqv/component/file_list.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string files(reinterpret_cast<const char*>(data), size);
  std::string joined;
  for (const std::string& name : zqv::SplitFileList(files)) {
    Require(!name.empty() && name.find(',') == std::string::npos);
    joined += (joined.empty() ? "" : ",") + name;
  }
  // The text with every run of commas made one, and none at either end.
  std::string expected;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i] != ',') {
      expected += files[i];
    } else if (!expected.empty() && expected.back() != ',') {
      expected += ',';
    }
  }
  if (!expected.empty() && expected.back() == ',') expected.pop_back();
  Require(joined == expected);
  return 0;
}
