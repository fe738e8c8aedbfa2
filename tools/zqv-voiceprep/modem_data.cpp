#include <cstdio>

#include "file_bytes.h"
#include "modes.h"
#include "staged_output.h"
#include "tool_error.h"
#include "wav_format.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv::voiceprep {

void WriteModemData(const std::string& input, const std::string& output) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(input);
  // The conversion takes any RIFF data for GSM 6.10; other codings would play as noise.
  if (const auto tag = WavFormatTag(bytes); tag && *tag != WavFormatGsm610) {
    std::fprintf(stderr,
                 "zqv-voiceprep: warning: %s is WAV format %u, not GSM 6.10 (49); the modem "
                 "will play noise. Convert it first: zqv-voiceprep IN OUT\n",
                 input.c_str(), static_cast<unsigned>(*tag));
  }
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  if (PrepareVoiceFile(stream) != 0) {
    throw TToolError(input + ": its \"data\" chunk runs past the end of the file");
  }
  if (stream.Size() == 0 && !bytes.empty()) {
    std::fprintf(stderr, "zqv-voiceprep: warning: %s holds no complete GSM frame\n", input.c_str());
  }
  TStagedOutput staged(output);
  WriteFileBytes(staged.Path(), stream.Data(), stream.Size(), output);
  staged.Commit();
}

}  // namespace zqv::voiceprep
