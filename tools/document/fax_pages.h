#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/document/document.h"
#include "zqv/tool_support.h"

namespace zqv::document {

struct TFaxPageOptions {
  TFaxFormat format;
  TTone tone = TTone::Auto;
  TPageRange range;  // of each document
  // The header line's text (HeaderText), or none.
  std::optional<std::string> header;
  // How the call codes its pages; the layout of the component's class 2.0 calls by default.
  zqv::T4EncodeOptions coding;
};

// One page as it goes on the line.
struct TFaxPage {
  std::string data;
  std::string source;      // the file it came from
  bool unchanged = false;  // a T.4 page file, as it was
};

// Every page of the files in order, coded: a T.4 page file as it is, with no header; any other
// document converted, with the header line ("page n/m" counting every converted page). All the
// files are opened before any page is drawn, so that a refusal comes first; TDocumentRefused,
// its message naming the file, when one cannot be taken.
std::vector<TFaxPage> MakeFaxPages(const std::vector<std::string>& files,
                                   const TFaxPageOptions& options);

}  // namespace zqv::document
