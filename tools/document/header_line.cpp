#include "tools/document/header_line.h"

#include <cstring>
#include <ctime>

#include "tools/document/font_files.h"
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

THeaderStamp::THeaderStamp(std::string text)
    : text_(std::move(text)),
      font_(std::make_unique<TTextRenderer>(MonospaceFontFile(), kFontRows)) {}

THeaderStamp::~THeaderStamp() = default;

void THeaderStamp::Stamp(zqv::TBilevelPage& page, int number, int total, bool fine) const {
  zqv::TBilevelPage band(page.Width(), kFineRows);
  const int top = (kFineRows - font_->LineHeight()) / 2;
  font_->Draw(band, kSide, top, text_);
  const std::string pages = "page " + std::to_string(number) + "/" + std::to_string(total);
  font_->Draw(band, page.Width() - kSide - font_->Advance() * static_cast<int>(pages.size()), top,
              pages);
  if (!fine) band = zqv::MergeRowPairs(band);
  for (int y = 0; y < band.Rows() && y < page.Rows(); ++y) {
    std::memcpy(page.Row(y), band.Row(y), page.RowBytes());
  }
}

}  // namespace zqv::document
