#include "zqv/worker/digit_store.h"

namespace zqv {

bool DigitStore::Append(char code) {
  std::lock_guard guard(lock_);
  last_ = code;
  if (digits_.size() >= kMaxDigits) return false;
  digits_.push_back(code);
  return true;
}

std::string DigitStore::Take() {
  std::lock_guard guard(lock_);
  std::string digits;
  digits.swap(digits_);
  last_.reset();
  return digits;
}

std::string DigitStore::Copy() const {
  std::lock_guard guard(lock_);
  return digits_;
}

std::size_t DigitStore::Size() const {
  std::lock_guard guard(lock_);
  return digits_.size();
}

bool DigitStore::Full() const {
  std::lock_guard guard(lock_);
  return digits_.size() >= kMaxDigits;
}

std::optional<char> DigitStore::Last() const {
  std::lock_guard guard(lock_);
  return last_;
}

bool DigitStore::HoldsFrom(std::string_view piece, std::size_t from) const {
  if (piece.empty()) return false;
  std::lock_guard guard(lock_);
  // A piece that ends past `from` starts at most piece.size() - 1 codes before it.
  const std::size_t start = from >= piece.size() ? from - (piece.size() - 1) : 0;
  if (start >= digits_.size()) return false;
  return std::string_view(digits_).substr(start).find(piece) != std::string_view::npos;
}

}  // namespace zqv
