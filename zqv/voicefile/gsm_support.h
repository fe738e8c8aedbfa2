#pragma once

#include <stdexcept>

namespace zqv {

// Whether this build codes GSM 06.10 itself (with libgsm). Without it, voice data passes to and
// from a modem that takes GSM frames unchanged, but nothing is turned into another codec.
bool GsmCodecBuiltIn();

// Raised by a GSM coder in a build without one.
class EGsmCodecMissing : public std::runtime_error {
 public:
  EGsmCodecMissing()
      : std::runtime_error(
            "This build of ZQV has no GSM 06.10 codec, so voice data cannot be turned into the "
            "modem's codec; use a modem that lists GSM 06.10") {}
};

}  // namespace zqv
