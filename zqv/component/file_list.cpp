#include "zqv/component/file_list.h"

namespace zqv {

std::vector<std::string> SplitFileList(const std::string& files) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : files + ",") {
    if (c != ',') {
      name.push_back(c);
    } else if (!name.empty()) {
      names.push_back(std::move(name));
      name.clear();
    }
  }
  return names;
}

}  // namespace zqv
