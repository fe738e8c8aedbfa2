#pragma once

// What a page becomes on the fax line: 1728 pixels a line at 204 dots an inch, 98 or 196 lines
// an inch, no longer than the paper.

namespace zqv::document {

enum class TPaper { A4, Letter };

struct TFaxFormat {
  bool fine = true;  // 196 lines an inch, else 98
  TPaper paper = TPaper::A4;
};

inline constexpr int kFaxWidth = 1728;
inline constexpr double kFaxXDpi = 204;

inline double FaxYDpi(const TFaxFormat& format) {
  return format.fine ? 196 : 98;
}
// The paper's width and length in inches.
double PaperWidthInches(TPaper paper);
double PaperLengthInches(TPaper paper);
// The most lines a page of the paper takes.
int PageRows(const TFaxFormat& format);

}  // namespace zqv::document
