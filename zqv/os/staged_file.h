#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zqv {

// What a write does when its file already exists.
enum class TFileExisting { Refuse, Replace, NextFreeName };

// A file that could not be written; what() names it and says why, for people.
class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file built under a temporary name in its target's folder and published whole, or not at
// all. The temporary name is made new (never opened through a link someone planted there);
// Publish flushes the file to the disk, gives it its name without ever replacing another file
// (unless asked to), and flushes the folder. A file not published is removed when this goes.
// Every failure is EWriteError, naming the target.
class TStagedFile {
 public:
  explicit TStagedFile(std::string target);
  ~TStagedFile();
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  void Append(std::span<const std::uint8_t> bytes);
  // Overwrites bytes already written (a header whose sizes are known only at the end).
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Drops what was written from `size` on.
  void Truncate(std::uint64_t size);
  std::uint64_t Size() const { return size_; }
  const std::string& Target() const { return target_; }

  // Publishes the file as the target: Refuse fails when a file of that name exists, Replace
  // puts it in its place, NextFreeName takes "<stem>-2<ext>", "<stem>-3<ext>", ... the first
  // one free. Returns the name it took. Nothing more may be written afterwards.
  std::string Publish(TFileExisting how);

 private:
  enum class TLinked { Done, Exists };
  struct TImpl;
  struct TImplDelete {
    void operator()(TImpl* impl) const;
  };

  [[noreturn]] void Fail(const std::string& reason) const;
  [[noreturn]] void Fail(std::error_code error) const;

  // The platform's part (os/posix, os/win32).
  std::error_code Open();
  std::error_code WriteOs(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  std::error_code TruncateOs(std::uint64_t size);
  std::error_code SyncFile();
  TLinked LinkAs(const std::string& name, bool replace, std::error_code& error);
  std::error_code SyncFolder();
  void Discard() noexcept;

  std::string target_;
  std::unique_ptr<TImpl, TImplDelete> impl_;
  std::uint64_t size_ = 0;
  bool published_ = false;
};

// What a Refuse publish of `file` would fail with, when something of that name (a link
// included) is there already: a look before a long write begins, so that it fails at once. The
// publish still refuses what appears meanwhile.
std::optional<std::string> RefusedAtOnce(const std::string& file, TFileExisting how);

// Writes the bytes as `file` through a TStagedFile; returns the name published.
std::string WriteFileWhole(const std::string& file, std::span<const std::uint8_t> bytes,
                           TFileExisting how);

}  // namespace zqv
