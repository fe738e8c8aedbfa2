// A page as a modem sends it after CONNECT to AT+FDR: DLE-shielded data up to DLE ETX, then
// the page reports; the data goes into a TIFF page as the worker makes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zqv/faxfile/fax_tiff.h"
#include "zqv/faxfile/t4_rows.h"
#include "zqv/protocol/fax_receive_reports.h"
#include "zqv/protocol/receive_decoder.h"

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  zqv::TReceiveDecoder decoder;
  decoder.FMode = zqv::kModeReceive;
  const std::uint8_t* bytes = data + 1;
  std::size_t left = size - 1;
  while (left > 0) {
    const auto feed = decoder.Feed(bytes, left);
    if (feed.Used == 0) std::abort();  // the decoder must always make progress
    bytes += feed.Used;
    left -= feed.Used;
  }

  const std::string& reports = decoder.FResponse;
  const auto session = zqv::SessionReport(reports);
  (void)zqv::RemoteIdReport(reports);
  (void)zqv::PageStatusReport(reports);
  (void)zqv::PostPageReport(reports);
  (void)zqv::BitOrderReport(reports);

  zqv::FaxTiffPage page;
  page.data = decoder.FReceived;
  page.msbFirst = (flags & 1) != 0;
  page.twoDimensional = session ? session->TwoDimensional() : (flags & 2) != 0;
  page.fine = session ? session->Fine() : true;
  if (session && session->Pixels() > 0) page.width = session->Pixels();
  page.bad = (flags & 4) != 0;
  const int rows = zqv::CountT4Rows(page.data, {page.msbFirst, page.twoDimensional});
  // Each line takes an EOL of twelve bits and a code of at least one.
  if (rows < 0 || static_cast<std::size_t>(rows) > page.data.size() * 8 / 13 + 1) std::abort();

  const std::vector<zqv::FaxTiffPage> pages((flags >> 3 & 1) + 1, page);
  const std::vector<std::uint8_t> tiff = zqv::MakeFaxTiff(pages);
  // The header's first IFD and each page's strip lie inside the file.
  if (tiff.size() < 8 + page.data.size() * pages.size()) std::abort();
  const std::uint32_t ifd = U32(tiff, 4);
  if (ifd % 2 != 0 || ifd + 2 > tiff.size()) std::abort();
  return 0;
}
