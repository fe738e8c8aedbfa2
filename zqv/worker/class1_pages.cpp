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

std::vector<std::string> Class1Pages(std::string_view data, const t30::TSettings& dcs) {
  const T4Target target{
      dcs.TwoDimensional, dcs.Fine, t30::Pixels(dcs.Width),
      static_cast<int>(t30::ScanLineBits(t30::BitRate(dcs.Rate), dcs.ScanTimeMs))};
  const T4PageFormat fitting{{false, dcs.TwoDimensional}, target.width};
  std::vector<std::string> pages;
  // Cut at each RTC first, a look at the bits only, so that a page that fits is never decoded
  // whole; a piece can still hold several pages of another bit order.
  for (const std::string& piece : t30::SplitPages(data, dcs.TwoDimensional)) {
    std::string_view rest = piece;
    while (!rest.empty()) {
      std::optional<T4PageFormat> format = RecogniseT4Page(rest);
      // Data of no format after a page is what follows its RTC; a first page is read as the
      // component's own format, keeping what decodes.
      if (!format && !pages.empty()) break;
      if (!format) format = T4PageFormat{};
      if (*format == fitting && dcs.Fine == kFilesFine && rest.size() == piece.size() &&
          t30::WithRtc(piece, dcs.TwoDimensional) == piece) {
        pages.push_back(piece);
        break;
      }
      const T4Decoded decoded = DecodeT4Page(rest, format->width, format->layout);
      if (decoded.page.Rows() == 0 || decoded.used == 0) break;
      pages.push_back(EncodeForTarget(Fitted(decoded.page, target), target));
      rest.remove_prefix(decoded.used);
    }
  }
  return pages;
}

}  // namespace zqv
