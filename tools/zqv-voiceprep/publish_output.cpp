#include "publish_output.h"

#include <fstream>
#include <vector>

#include "tools/audio/temp_folder.h"
#include "tools/audio/tool_error.h"
#include "zqv/zqv.h"

namespace zqv::voiceprep {

void PublishOutput(const std::string& output, const std::function<void(const std::string&)>& make) {
  const audio::TempFolder scratch("zqv-voiceprep");
  const std::string made = (scratch.Path() / "out").string();
  try {
    make(made);
  } catch (const audio::TToolError& error) {
    // Its messages name the scratch file: they are about OUT.
    std::string text = error.what();
    for (auto at = text.find(made); at != std::string::npos; at = text.find(made, at)) {
      text.replace(at, made.size(), output);
      at += output.size();
    }
    throw audio::TToolError(text);
  }
  TStagedFile staged(output);
  std::ifstream in(made, std::ios::binary);
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    staged.Append({reinterpret_cast<const std::uint8_t*>(piece.data()), got});
  }
  if (in.bad())
    throw audio::TToolError(output + ": cannot be written: its scratch copy is unreadable");
  staged.Publish(TFileExisting::Replace);
}

}  // namespace zqv::voiceprep
