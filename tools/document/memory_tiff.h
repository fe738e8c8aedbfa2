#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zqv::document {

// A TIFF file held in memory, opened through libtiff. libtiff's errors and warnings about it
// are collected here instead of being printed.
class TMemoryTiff {
 public:
  // An empty file to write.
  TMemoryTiff();
  // A file to read.
  explicit TMemoryTiff(std::vector<std::uint8_t> bytes);
  ~TMemoryTiff();
  TMemoryTiff(const TMemoryTiff&) = delete;
  TMemoryTiff& operator=(const TMemoryTiff&) = delete;

  TIFF* Handle() const;
  // Closes the file, which writes out what libtiff still holds, and returns its bytes.
  std::vector<std::uint8_t> Close();
  // Everything libtiff complained about so far, one message a line.
  const std::string& Problems() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace zqv::document
