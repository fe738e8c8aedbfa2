#include "zqv/worker/class1_pages.h"

#include "zqv/faxfile/t4_recode.h"
#include "zqv/protocol/t30/page_data.h"

namespace zqv {
namespace {

// Page files hold fine pages: the resolution the class 2.0 set-up gives them.
constexpr bool kFilesFine = true;

TBilevelPage Fitted(const TBilevelPage& page, const T4Target& target) {
  TBilevelPage fitted = FitT4Width(page, target.width);
  if (kFilesFine && !target.fine) return MergeRowPairs(fitted);
  return fitted;
}

}  // namespace

std::vector<std::string> SplitSendPages(std::string_view data) {
  std::vector<std::string> pages;
  // Cut at each RTC first, a look at the bits only; an MR page's RTC keeps its last tag bit.
  const std::optional<T4PageFormat> first = RecogniseT4Page(data);
  const bool twoDimensional = first && first->layout.twoDimensional;
  for (std::string& piece : t30::SplitPages(data, twoDimensional)) {
    const std::optional<T4PageFormat> format = RecogniseT4Page(piece);
    if (!format || !format->layout.msbFirst) {
      pages.push_back(std::move(piece));
      continue;
    }
    // The cut does not see the RTCs of the other bit order: the decoder does.
    std::string_view rest = piece;
    while (!rest.empty()) {
      const T4Decoded decoded = DecodeT4Page(rest, format->width, format->layout);
      if (decoded.page.Rows() == 0 || decoded.used == 0) break;
      pages.emplace_back(rest.substr(0, decoded.used));
      rest.remove_prefix(decoded.used);
    }
  }
  return pages;
}

std::string Class1PageData(std::string_view page, const t30::TSettings& dcs) {
  const T4Target target{
      dcs.TwoDimensional, dcs.Fine, t30::Pixels(dcs.Width),
      static_cast<int>(t30::ScanLineBits(t30::BitRate(dcs.Rate), dcs.ScanTimeMs))};
  const T4PageFormat format = RecogniseT4Page(page).value_or(T4PageFormat{});
  const T4PageFormat fitting{{false, dcs.TwoDimensional}, target.width};
  if (format == fitting && dcs.Fine == kFilesFine &&
      t30::WithRtc(page, dcs.TwoDimensional) == page) {
    return std::string(page);
  }
  const T4Decoded decoded = DecodeT4Page(page, format.width, format.layout);
  if (decoded.page.Rows() == 0) return std::string(page);
  return EncodeForTarget(Fitted(decoded.page, target), target);
}

}  // namespace zqv
