#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zqv {

// Raised when the link cannot set up its port. Its message is the link's fixed text; the
// detail, when there is one, says what happened for the user: the device and the cause.
class ECommsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ECommsError(const std::string& message, std::string detail)
      : std::runtime_error(message), detail_(std::move(detail)) {}

  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

}  // namespace zqv
