#pragma once

#include <stdexcept>

namespace zqv {

// Raised when the link cannot set up its port; carries only its message.
class ECommsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zqv
