#include "tools/audio/staged_output.h"

#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "tools/audio/tool_error.h"

namespace zqv::audio {
namespace {

// The staged file, its write failures told as the tools tell them.
TStagedFile Staged(const std::string& target) {
  try {
    return TStagedFile(target);
  } catch (const EWriteError& error) {
    throw TToolError(error.what());
  }
}

TempFolder Scratch(const std::string& target) {
  try {
    return TempFolder("zqv-staged");
  } catch (const std::system_error& error) {
    throw TToolError(target + ": cannot be written: no scratch folder: " + error.what());
  }
}

}  // namespace

TStagedOutput::TStagedOutput(std::string path)
    : target_(std::move(path)),
      staged_(Staged(target_)),
      folder_(Scratch(target_)),
      scratch_((folder_.Path() / "out").string()) {}

void TStagedOutput::Commit() {
  std::ifstream in(scratch_, std::ios::binary);
  if (!in) throw TToolError(target_ + ": cannot be written: its scratch copy is unreadable");
  std::vector<char> piece(1 << 20);
  try {
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      staged_.Append({reinterpret_cast<const std::uint8_t*>(piece.data()), got});
    }
    if (in.bad()) {
      throw TToolError(target_ + ": cannot be written: its scratch copy is unreadable");
    }
    staged_.Publish(TFileExisting::Replace);
  } catch (const EWriteError& error) {
    throw TToolError(error.what());
  }
}

}  // namespace zqv::audio
