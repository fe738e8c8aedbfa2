#include <optional>

#include "modes.h"
#include "tools/audio/file_bytes.h"
#include "tools/audio/gsm_wav.h"
#include "tools/audio/temp_folder.h"
#include "tools/audio/tool_error.h"
#include "tools/audio/voice_kind.h"
#include "zqv/tool_support.h"

namespace zqv::voiceprep {

using namespace zqv::audio;

void WriteModemData(const std::string& input, const std::string& output) {
  const VoiceFileKind kind = ClassifyVoiceFile(input);
  if (kind.kind == VoiceKind::Unusable) throw TToolError(input + ": " + kind.reason);
  std::string voiceFile = input;
  // Audio becomes a GSM WAV first, as the zqv program plays it.
  std::optional<TempFolder> scratch;
  if (kind.kind == VoiceKind::Audio) {
    scratch.emplace("zqv-voiceprep");
    voiceFile = (scratch->Path() / "voice.wav").string();
    ConvertToGsmWav(input, voiceFile);
  }
  const std::vector<std::uint8_t> bytes = ReadFileBytes(voiceFile);
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  if (PrepareVoiceFile(stream) != 0) {
    throw TToolError(input + ": its \"data\" chunk runs past the end of the file");
  }
  WriteFileWhole(output, {stream.Data(), stream.Size()}, TFileExisting::Replace);
}

}  // namespace zqv::voiceprep
