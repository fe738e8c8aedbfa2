#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "zqv/tool_support.h"

namespace zqv::document {

class TTextRenderer;

// The rows the header line takes at the top of a page: about 5 mm.
int HeaderRows(bool fine);

// "2026-12-25 15:04  TEXT" as a fax machine prints it, in local time.
std::string HeaderText(std::chrono::system_clock::time_point when, const std::string& sender);

// Puts header lines at the top of pages, over what was there: the text at the left, "page n/m"
// at the right, in the monospace font, loaded once.
class THeaderStamp {
 public:
  // std::runtime_error when no monospace font can be loaded.
  explicit THeaderStamp(std::string text);
  ~THeaderStamp();
  THeaderStamp(const THeaderStamp&) = delete;
  THeaderStamp& operator=(const THeaderStamp&) = delete;

  void Stamp(zqv::TBilevelPage& page, int number, int total, bool fine) const;

 private:
  std::string text_;
  std::unique_ptr<TTextRenderer> font_;
};

}  // namespace zqv::document
