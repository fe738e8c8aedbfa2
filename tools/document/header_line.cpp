#include "tools/document/header_line.h"

#include <cstring>
#include <ctime>

#include "tools/document/font_files.h"
#include "tools/document/page_rows.h"
#include "tools/document/text_renderer.h"

namespace zqv::document {

namespace {
constexpr int kFineRows = 40;
constexpr int kFontRows = 24;
constexpr int kSide = 48;
}  // namespace

int HeaderRows(bool fine) {
  return fine ? kFineRows : kFineRows / 2;
}

std::string HeaderText(std::chrono::system_clock::time_point when, const std::string& sender) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  return sender.empty() ? std::string(date) : std::string(date) + "  " + sender;
}

void StampHeader(zqv::TBilevelPage& page, const std::string& text, int number, int total,
                 bool fine) {
  const TTextRenderer font(MonospaceFontFile(), kFontRows);
  zqv::TBilevelPage band(page.Width(), kFineRows);
  font.Draw(band, kSide, (kFineRows - font.LineHeight()) / 2, text);
  const std::string pages = "page " + std::to_string(number) + "/" + std::to_string(total);
  const int right = page.Width() - kSide - font.Advance() * static_cast<int>(pages.size());
  font.Draw(band, right, (kFineRows - font.LineHeight()) / 2, pages);
  if (!fine) band = HalveRows(band);
  for (int y = 0; y < band.Rows() && y < page.Rows(); ++y) {
    std::memcpy(page.Row(y), band.Row(y), page.RowBytes());
  }
}

}  // namespace zqv::document
