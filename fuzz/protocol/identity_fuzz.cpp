// A modem's identity answers (AT+GMI, AT+GMM, AT+GMR) from arbitrary modem bytes, and the table
// of quirks matched against them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "zqv/protocol/quirks.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = zqv::IdentityLine(text);
  // One line, no longer than the answer, without its line ends.
  Require(line.size() <= text.size());
  Require(line.find_first_of("\r\n") == std::string::npos);
  // The result code after it never changes the reading.
  Require(zqv::IdentityLine(text + "\r\nOK\r\n") == line);
  const zqv::ModemIdentity identity{line, text, line};
  for (const zqv::Quirk* quirk : zqv::MatchingQuirks(identity)) Require(!quirk->name.empty());
  return 0;
}
