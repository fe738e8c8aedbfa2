#include "tools/zqv/fax_conversion.h"

#include <stdexcept>

#include "tools/document/t4_page_file.h"
#include "tools/zqv/play_checks.h"
#include "zqv/tool_support.h"

namespace zqv::cli {

bool PrepareFaxFiles(std::vector<Step>& steps, const FaxPageOptions&,
                     const std::function<std::filesystem::path()>&, Console& console) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].pdf) {
      console.Note("zqv: " + StepName(i, steps[i]) +
                   ": this build writes received faxes as TIFF only");
      return false;
    }
    if (steps[i].kind != StepKind::Fax) continue;
    for (const std::string& name : SplitFileList(steps[i].files)) {
      // Loaded as the component loads it (file names in UTF-8 on every platform).
      zqv::TMemoryStream file;
      try {
        file.LoadFromFile(name);
      } catch (const std::exception&) {
        continue;  // an unreadable file is reported before the call
      }
      const std::string_view bytes(reinterpret_cast<const char*>(file.Data()), file.Size());
      if (!zqv::document::LooksLikeT4Page(bytes)) {
        console.Note("zqv: " + StepName(i, steps[i]) + ": cannot fax '" + name +
                     "': this build sends T.4 page files only (zqv-faxpage make turns a "
                     "document into them)");
        return false;
      }
    }
  }
  return true;
}

std::string WriteReceivedPdf(const std::string&, zqv::TFileExisting) {
  throw std::runtime_error("this build writes received faxes as TIFF only");
}

std::string FaxFilesHelp() {
  return "                       FILES: T.4 page files (zqv-faxpage make) only: this build\n"
         "                       converts no documents (and fax-receive writes no PDF)\n";
}

}  // namespace zqv::cli
