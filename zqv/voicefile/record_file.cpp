#include "zqv/voicefile/record_file.h"

#include "zqv/voicefile/atomic_write.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_codec.h"

namespace zqv {

void WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                     VoiceCodecKind kind) {
  const std::vector<std::uint8_t> voiceData = CodecToVoiceData(received, kind);
  WriteFileAtomically(file, MakeGsmWav(voiceData));
}

}  // namespace zqv
