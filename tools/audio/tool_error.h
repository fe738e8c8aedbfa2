#pragma once

#include <stdexcept>

namespace zqv::audio {

// A failure the user must hear about; main prints it and exits with status 1.
class TToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zqv::audio
