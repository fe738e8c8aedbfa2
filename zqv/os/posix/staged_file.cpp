#include "zqv/os/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "zqv/os/posix/unique_fd.h"

namespace zqv {

namespace {

// How many temporary names are tried before the folder is taken to be full of them.
constexpr int kMostTemporaryNames = 1000;

std::error_code LastError() {
  return {errno, std::generic_category()};
}

}  // namespace

// The target's folder, held open so that every step names its files in the same folder even
// if the folder is moved meanwhile, and the temporary file in it.
struct TStagedFile::TImpl {
  posix::UniqueFd folder;
  posix::UniqueFd file;
  std::string temporary;  // its name in the folder
  std::string Leaf(const std::string& name) const {
    return std::filesystem::path(name).filename().string();
  }
};

void TStagedFile::TImplDelete::operator()(TImpl* impl) const {
  std::default_delete<TImpl>()(impl);
}

TStagedFile::~TStagedFile() {
  Discard();
}

std::error_code TStagedFile::Open() {
  impl_.reset(new TImpl());  // owned at once
  const std::filesystem::path target(target_);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  impl_->folder.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!impl_->folder.Valid()) return LastError();
  const std::string stem = "." + target.filename().string() + ".";
  for (int n = 0; n < kMostTemporaryNames; ++n) {
    const std::string name = stem + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
    // O_EXCL: a name that exists, a planted link included, is never opened.
    impl_->file.Reset(::openat(impl_->folder.Get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (impl_->file.Valid()) {
      impl_->temporary = name;
      return {};
    }
    if (errno != EEXIST) return LastError();
  }
  return {EEXIST, std::generic_category()};
}

std::error_code TStagedFile::WriteOs(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        ::pwrite(impl_->file.Get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return {EIO, std::generic_category()};
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::error_code TStagedFile::TruncateOs(std::uint64_t size) {
  if (::ftruncate(impl_->file.Get(), static_cast<off_t>(size)) != 0) return LastError();
  return {};
}

std::error_code TStagedFile::SyncFile() {
  if (::fsync(impl_->file.Get()) != 0) return LastError();
  return {};
}

TStagedFile::TLinked TStagedFile::LinkAs(const std::string& name, bool replace,
                                         std::error_code& error) {
  error.clear();
  const int folder = impl_->folder.Get();
  const std::string leaf = impl_->Leaf(name);
  const char* temporary = impl_->temporary.c_str();
  if (replace) {
    // A link at the target is replaced itself; what it points to is untouched.
    if (::renameat(folder, temporary, folder, leaf.c_str()) != 0) error = LastError();
  } else if (::renameat2(folder, temporary, folder, leaf.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return TLinked::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      error = LastError();
    } else if (::linkat(folder, temporary, folder, leaf.c_str(), 0) != 0) {
      // A file system without the no-replace rename: a hard link never replaces either.
      if (errno == EEXIST) return TLinked::Exists;
      error = LastError();
    } else {
      ::unlinkat(folder, temporary, 0);
    }
  }
  if (!error) impl_->temporary.clear();
  return TLinked::Done;
}

std::error_code TStagedFile::SyncFolder() {
  impl_->file.Reset();
  if (::fsync(impl_->folder.Get()) != 0) return LastError();
  return {};
}

void TStagedFile::Discard() noexcept {
  if (!impl_) return;
  impl_->file.Reset();
  if (!impl_->temporary.empty() && impl_->folder.Valid()) {
    ::unlinkat(impl_->folder.Get(), impl_->temporary.c_str(), 0);
  }
  impl_.reset();
}

}  // namespace zqv
