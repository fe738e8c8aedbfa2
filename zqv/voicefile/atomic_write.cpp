#include "zqv/voicefile/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace zqv {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Reason(int error) {
  return std::generic_category().message(error);
}

// Removes the temporary file unless it was renamed into place.
class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~StagedFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  void Kept() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

void WriteFileAtomically(const std::string& file, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target(file);
  if (target.filename().empty()) throw EWriteError("Cannot write '" + file + "': not a file name");
  const std::string stem = "." + target.filename().string() + ".";
  // "x": a name another writer holds is never taken over; the next one is tried.
  std::unique_ptr<std::FILE, FileCloser> out;
  std::filesystem::path staged;
  int error = 0;
  for (int n = 0; n < 100 && !out; ++n) {
    staged = target.parent_path() / (stem + std::to_string(n) + ".part");
    errno = 0;
    out.reset(std::fopen(staged.string().c_str(), "wbx"));
    error = errno;
    if (!out && error != EEXIST) break;
  }
  if (!out) throw EWriteError("Cannot write '" + file + "': " + Reason(error));
  StagedFile guard(staged);
  errno = 0;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() &&
                     std::fflush(out.get()) == 0;
  error = wrote ? 0 : errno;
  const bool closed = std::fclose(out.release()) == 0;  // a full disk may show only here
  if (!closed && error == 0) error = errno;
  if (!wrote || !closed) {
    throw EWriteError("Cannot write '" + file + "': " + Reason(error != 0 ? error : EIO));
  }
  std::error_code renamed;
  std::filesystem::rename(staged, target, renamed);
  if (renamed) throw EWriteError("Cannot write '" + file + "': " + renamed.message());
  guard.Kept();
}

}  // namespace zqv
