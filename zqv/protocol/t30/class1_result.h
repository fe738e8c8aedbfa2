#pragma once

#include <string_view>

namespace zqv::t30 {

// The result codes a class 1 modem ends its commands with.
enum class TClass1Result {
  None,
  Ok,
  Connect,
  Error,
  NoCarrier,
  CarrierMismatch,  // +FCERROR
  Busy,
  NoDialTone,
};

// The result code that comes last in a modem's answer, None when it holds none.
TClass1Result LastResult(std::string_view text);

// The text after the last CONNECT of the answer (all of it when it holds none).
std::string_view AfterLastConnect(std::string_view text);

}  // namespace zqv::t30
