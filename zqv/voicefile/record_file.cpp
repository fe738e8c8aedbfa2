#include "zqv/voicefile/record_file.h"

#include "zqv/os/staged_file.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_codec.h"

namespace zqv {

std::string WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                            VoiceCodecKind kind, TFileExisting how) {
  const std::vector<std::uint8_t> voiceData = CodecToVoiceData(received, kind);
  return WriteFileWhole(file, MakeGsmWav(voiceData), how);
}

}  // namespace zqv
