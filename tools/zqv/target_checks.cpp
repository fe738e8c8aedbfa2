#include "tools/zqv/target_checks.h"

#include <filesystem>
#include <system_error>

#include "tools/zqv/play_checks.h"

namespace zqv::cli {

namespace fs = std::filesystem;

std::optional<std::string> TargetProblem(const std::string& file, bool replace) {
  const fs::path path(file);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code ec;
  const fs::file_status folderStatus = fs::status(folder, ec);
  if (!fs::exists(folderStatus)) {
    return "the folder '" + folder.string() + "' does not exist" +
           (ec && ec != std::errc::no_such_file_or_directory ? " (" + ec.message() + ")" : "");
  }
  if (!fs::is_directory(folderStatus)) return "'" + folder.string() + "' is not a folder";
  const fs::file_status target = fs::symlink_status(path, ec);
  if (fs::is_directory(target)) return "it is a folder";
  if (fs::exists(target) && !replace) return "it exists already (--force replaces it)";
  return std::nullopt;
}

bool TargetsWritable(const std::vector<Step>& steps, bool replace, Console& console) {
  bool writable = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != StepKind::Record && steps[i].kind != StepKind::FaxReceive) continue;
    // fax-receive FILE.pdf writes FILE.tif too.
    std::vector<std::string> files = {steps[i].files};
    if (steps[i].pdf) files.push_back(steps[i].ComponentFiles());
    for (const std::string& file : files) {
      if (const auto problem = TargetProblem(file, replace)) {
        console.Note("zqv: " + StepName(i, steps[i]) + ": cannot write '" + file +
                     "': " + *problem);
        writable = false;
      }
    }
  }
  return writable;
}

}  // namespace zqv::cli
