// The settings text parser on arbitrary text: never crashes, and what it accepts is in range
// and parses to the same settings again when written back in the comma form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zqv/protocol/comm_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zqv::TCommSettings current;
  const auto parsed = zqv::ParseCommSettings(text, current);
  if (!parsed) return 0;
  if (parsed->DataBits < 5 || parsed->DataBits > 8) std::abort();
  if (parsed->StopBits != 1 && parsed->StopBits != 2) std::abort();
  if (std::string_view("neoms").find(parsed->Parity) == std::string_view::npos) std::abort();
  const std::string again = std::to_string(parsed->Baud) + "," + parsed->Parity + "," +
                            std::to_string(parsed->DataBits) + "," +
                            std::to_string(parsed->StopBits);
  const auto reparsed = zqv::ParseCommSettings(again, current);
  if (!reparsed || !(*reparsed == *parsed)) std::abort();
  return 0;
}
