// Class listings (answers to AT+FCLASS=? and AT#CLS=?) from arbitrary modem bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/protocol/class_listing.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool voice = zqv::ListsVoiceClass(text);
  if (text.find("ERROR") != std::string::npos) {
    Require(!voice);
    return 0;
  }
  // The final OK never changes the reading, and a listed 8 after a comma is always seen.
  Require(zqv::ListsVoiceClass(text + "\r\nOK\r\n") == voice);
  Require(zqv::ListsVoiceClass(text + ",8"));
  return 0;
}
