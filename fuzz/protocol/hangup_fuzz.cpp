// Hang-up status reports from arbitrary modem bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "zqv/protocol/hangup_status.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string response(reinterpret_cast<const char*>(data), size);
  const std::int32_t code = zqv::HangupCode(response);
  const std::string text = zqv::HangupText(response);

  // A description exactly when there is a status.
  Require(text.empty() == (code == 0));
  // At most three characters hold the status, a sign included.
  Require(code >= -99 && code <= 999);
  // The status alone decides it: the same number in a plain report reads back the same.
  const std::string report = "+FHS:" + std::to_string(code) + "\r\n";
  Require(zqv::HangupCode(report) == code);
  Require(zqv::HangupText(report) == text);
  // A report cut short by the end of the text reads as it does with its line end after it.
  Require(zqv::HangupCode(response + "\r\n\r\nOK\r\n") == code);
  return 0;
}
