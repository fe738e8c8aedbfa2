#pragma once

#include <stdexcept>
#include <string>

namespace zqv::document {

// A document that cannot become fax pages, and why.
class TDocumentRefused : public std::runtime_error {
 public:
  explicit TDocumentRefused(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace zqv::document
