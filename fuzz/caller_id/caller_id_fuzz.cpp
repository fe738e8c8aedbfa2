// Caller-ID reports from arbitrary modem bytes: the text lines, the packets in hex and DTMF
// codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/protocol/caller_id.h"

namespace {

using zqv::fuzz::Require;

// A value never holds a line end: it would leak into the next line's tag.
bool OneLine(std::string_view value) {
  return value.find_first_of("\r\n\x10") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto id = zqv::ParseCallerId(text)) {
    Require(id->date.size() <= size && id->time.size() <= size);
    Require(id->number.size() <= size && id->name.size() <= size);
    Require(OneLine(id->date) && OneLine(id->time));
  }
  if (const auto packet = zqv::ParseCallerIdPacket(text)) {
    // Every value comes out of the message body, which the length byte bounds.
    Require(size >= 3);
    const std::size_t body = static_cast<std::uint8_t>(text[1]);
    Require(packet->number.size() <= body && packet->name.size() <= body);
    Require(packet->date.size() <= 4 && packet->time.size() <= 4);
  }
  if (const auto dtmf = zqv::ParseDtmfCallerId(text)) {
    // Only digits of the codes, or a reason letter.
    Require(dtmf->number.size() < size);
    Require(dtmf->number == "P" || dtmf->number == "O" ||
            dtmf->number.find_first_not_of("0123456789") == std::string::npos);
  }
  return 0;
}
