#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zqv {

// Reads at most count bytes into buffer: how many, 0 at the end of the file. A failed read
// throws.
using TReadSome = std::function<std::size_t(std::uint8_t* buffer, std::size_t count)>;

// The bytes of an open file for TMemoryStream::LoadFromFile, read to its end but never past
// TMemoryStream::kMaxFileSize: EFileTooLarge, naming the file as `quoted`, when it holds more.
// `size` is what the system says the file holds; the file may change while it is read.
std::vector<std::uint8_t> ReadWithinLimit(const std::string& quoted, std::uint64_t size,
                                          const TReadSome& readSome);

}  // namespace zqv
