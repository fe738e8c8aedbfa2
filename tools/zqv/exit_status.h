#pragma once

#include <cstddef>

namespace zqv::cli {

// Exit statuses; --help lists them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInternal = 1;      // an unexpected error of the program itself
inline constexpr int kExitUsage = 2;         // bad arguments
inline constexpr int kExitFile = 3;          // a file to play or fax cannot be read
inline constexpr int kExitSimulator = 4;     // the simulated modem did not start
inline constexpr int kExitFirstStep = 10;    // 10 + k: step k (counted from 1) failed
inline constexpr int kExitLastStep = 254;    // also for any step after the 244th
inline constexpr int kExitSignalBase = 128;  // 128 + signal: interrupted (130 for Ctrl-C)

inline int StepFailureStatus(std::size_t stepNumber) {
  const std::size_t status = kExitFirstStep + stepNumber;
  return status > kExitLastStep ? kExitLastStep : static_cast<int>(status);
}

}  // namespace zqv::cli
