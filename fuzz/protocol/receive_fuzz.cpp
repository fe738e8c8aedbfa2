// The receive decoder on arbitrary bytes: the first byte picks the starting phase, the second how
// the rest is cut into reads. Checks what must hold whatever arrives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "zqv/protocol/receive_decoder.h"
#include "zqv/protocol/result_codes.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  zqv::TReceiveDecoder decoder;
  decoder.FMode = data[0] % 3;
  decoder.FPendingMode = (data[0] / 3) % 3;
  const std::size_t piece = 1 + data[1] % 64;
  const std::uint8_t* bytes = data + 2;
  std::size_t left = size - 2;
  std::string responses;
  while (left > 0) {
    const std::size_t n = left < piece ? left : piece;
    std::size_t used = 0;
    while (used < n) {
      const zqv::TReceiveDecoder::TFeed fed = decoder.Feed(bytes + used, n - used);
      Require(fed.Used > 0 && fed.Used <= n - used);
      // A response is signalled exactly when the decoder has moved a line to it.
      Require(((fed.Signals & zqv::rsResponse) != 0) == !decoder.FResponse.empty());
      used += fed.Used;
      responses += decoder.FResponse;
      decoder.FResponse.clear();
    }
    bytes += n;
    left -= n;
    Require(decoder.FMode <= 2 && decoder.FPendingMode <= 2);
    // The line never holds a result code: each one moves it to the response at once.
    const std::string patterns = std::string(zqv::ResultPatterns) + decoder.FExtraPattern;
    Require(zqv::MatchResultCode(patterns, decoder.FLine) == 0);
    Require(decoder.FLine.find(zqv::NoAnswerCode) == std::string::npos);
    const std::string& codes = decoder.FCodes;
    Require(codes.find('\x03') == std::string::npos || codes == "\x03" || codes.front() == '\x03');
    decoder.FCodes.clear();
  }
  // Every response taken ends with a result code: one of the table's, the extra one (class 1's
  // +FCERROR), or NO ANSWER.
  if (!responses.empty()) {
    const std::string patterns = std::string(zqv::ResultPatterns) + decoder.FExtraPattern;
    Require(zqv::MatchResultCode(patterns, responses) != 0 ||
            responses.find(zqv::NoAnswerCode) != std::string::npos);
  }
  return 0;
}
