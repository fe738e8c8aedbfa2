#include "zqv/os/staged_file.h"

#include <cerrno>
#include <filesystem>

namespace zqv {
namespace {

// How far NextFreeName looks before it gives up.
constexpr int kMostNames = 10000;

std::string Numbered(const std::string& target, int n) {
  const std::filesystem::path path(target);
  std::filesystem::path name = path.stem();
  name += "-" + std::to_string(n);
  name += path.extension();
  return (path.parent_path() / name).string();
}

constexpr const char* kExists = "it already exists";

std::string WriteFailure(const std::string& target, const std::string& reason) {
  return "Cannot write '" + target + "': " + reason;
}

}  // namespace

TStagedFile::TStagedFile(std::string target) : target_(std::move(target)) {
  if (std::filesystem::path(target_).filename().empty()) Fail("not a file name");
  if (const std::error_code error = Open()) Fail(error);
}

void TStagedFile::Fail(const std::string& reason) const {
  throw EWriteError(WriteFailure(target_, reason));
}

void TStagedFile::Fail(std::error_code error) const {
  Fail(error.message());
}

void TStagedFile::Append(std::span<const std::uint8_t> bytes) {
  WriteAt(size_, bytes);
}

void TStagedFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (published_) Fail("already published");
  if (const std::error_code error = WriteOs(offset, bytes)) Fail(error);
  if (offset + bytes.size() > size_) size_ = offset + bytes.size();
}

void TStagedFile::Truncate(std::uint64_t size) {
  if (published_) Fail("already published");
  if (size >= size_) return;
  if (const std::error_code error = TruncateOs(size)) Fail(error);
  size_ = size;
}

std::string TStagedFile::Publish(TFileExisting how) {
  if (published_) Fail("already published");
  if (const std::error_code error = SyncFile()) Fail(error);
  std::string name = target_;
  std::error_code error;
  for (int n = 2;; ++n) {
    const TLinked linked = LinkAs(name, how == TFileExisting::Replace, error);
    if (error) Fail(error);
    if (linked == TLinked::Done) break;
    if (how == TFileExisting::Refuse) Fail(kExists);
    if (n > kMostNames) Fail("no free name up to " + Numbered(target_, kMostNames));
    name = Numbered(target_, n);
  }
  published_ = true;
  // The name is there; a folder that cannot be flushed still holds it, so it stays.
  if (const std::error_code synced = SyncFolder()) Fail(synced);
  return name;
}

std::optional<std::string> RefusedAtOnce(const std::string& file, TFileExisting how) {
  std::error_code ignored;
  if (how != TFileExisting::Refuse || std::filesystem::symlink_status(file, ignored).type() ==
                                          std::filesystem::file_type::not_found) {
    return std::nullopt;
  }
  return WriteFailure(file, kExists);
}

std::string WriteFileWhole(const std::string& file, std::span<const std::uint8_t> bytes,
                           TFileExisting how) {
  TStagedFile staged(file);
  staged.Append(bytes);
  return staged.Publish(how);
}

}  // namespace zqv
