#include "tools/zqv/media_files.h"

#include <cstdint>

#include "tools/zqv/progress.h"
#include "tools/zqv/steps.h"
#include "zqv/tool_support.h"

namespace zqv::cli {

std::string ResolveInFolder(const std::string& files, const std::filesystem::path& folder) {
  std::string resolved;
  for (const std::string& name : SplitFileList(files)) {
    std::error_code ec;
    std::string use = name;
    if (!std::filesystem::exists(name, ec) && std::filesystem::is_regular_file(folder / name, ec)) {
      use = (folder / name).string();
    }
    if (!resolved.empty()) resolved += ',';
    resolved += use;
  }
  return resolved;
}

std::chrono::milliseconds VoiceFilesLength(const std::string& files,
                                           std::vector<std::string>* unconvertible) {
  std::int64_t bytes = 0;
  for (const std::string& name : SplitFileList(files)) {
    try {
      zqv::TMemoryStream copy;
      copy.LoadFromFile(name);
      copy.Seek(0, zqv::TSeekOrigin::Beginning);
      if (zqv::PrepareVoiceFile(copy) != 0 && unconvertible) unconvertible->push_back(name);
      bytes += static_cast<std::int64_t>(copy.Size());
    } catch (const std::exception&) {
      // An unreadable file is reported before the call; it adds nothing here.
    }
  }
  return VoiceLength(bytes);
}

std::chrono::milliseconds FaxFilesLength(const std::string& files) {
  std::int64_t bytes = 0;
  for (const std::string& name : SplitFileList(files)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    if (!ec) bytes += static_cast<std::int64_t>(size);
  }
  return FaxLength(bytes);
}

}  // namespace zqv::cli
