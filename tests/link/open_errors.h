#pragma once

#include <string>

#include "zqv/link/modem.h"

namespace zqv::testing_support {

// What an open raised: its message, or its detail; "<opened>" when it opened.
inline std::string OpenError(TModem& modem) {
  try {
    modem.Open();
  } catch (const ECommsError& e) {
    return e.what();
  }
  return "<opened>";
}

inline std::string OpenDetail(TModem& modem) {
  try {
    modem.Open();
  } catch (const ECommsError& e) {
    return e.Detail();
  }
  return "<opened>";
}

}  // namespace zqv::testing_support
