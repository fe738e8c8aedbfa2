#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zqv {

// Raised by TMemoryStream::CopyFrom when the source holds fewer bytes than asked.
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TMemoryStream::LoadFromFile when the file cannot be opened or read, or is not a
// regular file.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by TMemoryStream::LoadFromFile for a file larger than TMemoryStream::kMaxFileSize.
class EFileTooLarge : public EFOpenError {
 public:
  using EFOpenError::EFOpenError;
};

enum class TSeekOrigin { Beginning, Current, End };

// Growable bytes with a position. Reads stop at the end; writes past the end grow it.
class TMemoryStream {
 public:
  // The largest file LoadFromFile takes: 64 MiB, some eleven hours of GSM 6.10 voice or
  // hundreds of fax pages, while a few copies of it still fit in memory.
  static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

  TMemoryStream() = default;

  // Reads up to count bytes at the position; returns how many were read.
  std::size_t Read(void* buffer, std::size_t count);
  // Writes count bytes at the position, growing the stream as needed.
  void Write(const void* buffer, std::size_t count);
  // Moves the position; it is clamped to 0 below and may lie beyond the end.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);

  std::size_t Size() const { return data_.size(); }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position; }
  void SetSize(std::size_t size);
  void Clear();

  // Copies count bytes from source's position; EReadError when source has fewer.
  void CopyFrom(TMemoryStream& source, std::size_t count);
  // Replaces the content by the whole file. EFOpenError, with the content kept, when it cannot
  // be read or is not a regular file (a FIFO or a device is never waited for); EFileTooLarge
  // when it holds more than kMaxFileSize bytes. Reading a file is the platform's part: it is
  // built with os/.
  void LoadFromFile(const std::string& fileName);

  const std::uint8_t* Data() const { return data_.data(); }
  std::uint8_t* Data() { return data_.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace zqv
