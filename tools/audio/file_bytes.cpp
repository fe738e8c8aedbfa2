#include "tools/audio/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/audio/tool_error.h"

namespace zqv::audio {
namespace {

std::string Reason() {
  return errno != 0 ? std::strerror(errno) : "I/O error";
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TToolError(path + ": cannot be opened: " + Reason());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw TToolError(path + ": cannot be read: " + Reason());
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size,
                    const std::string& name) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw TToolError(name + ": cannot be written: " + Reason());
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw TToolError(name + ": write error: " + Reason());
}

}  // namespace zqv::audio
