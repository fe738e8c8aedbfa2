#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace zqv {

// A file that could not be written; what() says which and why, for people.
class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the bytes to `file` under a temporary name in the same folder and renames it into
// place once all is written, so that the file is either whole or not there (an older one stays
// as it was). EWriteError when it cannot be written; nothing is left behind then.
void WriteFileAtomically(const std::string& file, std::span<const std::uint8_t> bytes);

}  // namespace zqv
