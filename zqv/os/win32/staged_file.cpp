#include "zqv/os/staged_file.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "zqv/os/win32/handle.h"
#include "zqv/os/win32/wide_text.h"

namespace zqv {

namespace {

constexpr int kMostTemporaryNames = 1000;

std::error_code LastError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

using win32::Wide;

}  // namespace

struct TStagedFile::TImpl {
  win32::Handle file;
  std::wstring temporary;  // its full name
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
  const std::string stem =
      (target.parent_path() / ("." + target.filename().string() + ".")).string();
  for (int n = 0; n < kMostTemporaryNames; ++n) {
    const std::wstring name =
        Wide(stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n) + ".part");
    // CREATE_NEW: a name that exists, a planted link included, is never opened.
    impl_->file = win32::Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (impl_->file) {
      impl_->temporary = name;
      return {};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return {static_cast<int>(error), std::system_category()};
    }
  }
  return {ERROR_FILE_EXISTS, std::system_category()};
}

std::error_code TStagedFile::WriteOs(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(impl_->file.Get(), bytes.data(), want, &wrote, &at)) return LastError();
    if (wrote == 0) return {ERROR_WRITE_FAULT, std::system_category()};
    bytes = bytes.subspan(wrote);
    offset += wrote;
  }
  return {};
}

std::error_code TStagedFile::TruncateOs(std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(impl_->file.Get(), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(impl_->file.Get())) {
    return LastError();
  }
  return {};
}

std::error_code TStagedFile::SyncFile() {
  if (!FlushFileBuffers(impl_->file.Get())) return LastError();
  // A file held open cannot be moved: it is closed before it is named.
  impl_->file.Reset();
  return {};
}

TStagedFile::TLinked TStagedFile::LinkAs(const std::string& name, bool replace,
                                         std::error_code& error) {
  error.clear();
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(impl_->temporary.c_str(), Wide(name).c_str(), flags)) {
    const DWORD code = GetLastError();
    if (!replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) {
      return TLinked::Exists;
    }
    error = {static_cast<int>(code), std::system_category()};
    return TLinked::Done;
  }
  impl_->temporary.clear();
  return TLinked::Done;
}

std::error_code TStagedFile::SyncFolder() {
  // MOVEFILE_WRITE_THROUGH returned only once the move was on the disk.
  return {};
}

void TStagedFile::Discard() noexcept {
  if (!impl_) return;
  impl_->file.Reset();
  if (!impl_->temporary.empty()) DeleteFileW(impl_->temporary.c_str());
  impl_.reset();
}

}  // namespace zqv
