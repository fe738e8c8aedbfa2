// The receive path on arbitrary bytes: the first byte picks the starting phase, the second how
// the rest is cut into reads. Checks what must hold whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/read_thread_events.h"
#include "zqv/link/read_thread.h"
#include "zqv/link/result_codes.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  zqv::testing_support::ReadThreadEvents events;
  zqv::TReadThread reader;
  events.Wire(reader);
  reader.FMode = data[0] % 3;
  reader.FPendingMode = (data[0] / 3) % 3;
  const std::size_t piece = 1 + data[1] % 64;
  const std::uint8_t* bytes = data + 2;
  std::size_t left = size - 2;
  std::string responses;
  while (left > 0) {
    const std::size_t n = left < piece ? left : piece;
    reader.HandleBlock(bytes, n);
    bytes += n;
    left -= n;
    responses += reader.TakeResponse();
    Check(reader.FMode <= 2 && reader.FPendingMode <= 2);
    // The line never holds a result code: each one moves it to the response at once.
    const std::string patterns = std::string(zqv::ResultPatterns) + reader.FExtraPattern;
    Check(zqv::MatchResultCode(patterns, reader.FLine) == 0);
    const std::string codes = reader.TakeCodes();
    Check(codes.find('\x03') == std::string::npos || codes == "\x03" || codes.front() == '\x03');
  }
  // Every response taken ends with a result code.
  if (!responses.empty()) {
    const std::string patterns = std::string(zqv::ResultPatterns);
    Check(zqv::MatchResultCode(patterns, responses) != 0);
  }
  return 0;
}
