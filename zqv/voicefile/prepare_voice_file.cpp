#include <array>

#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

// Data that begins with one of these pairs is already voice data and passes unchanged.
bool BeginsWithMarker(TMemoryStream& stream) {
  std::array<std::uint8_t, 2> pair{};
  const std::size_t got = stream.Read(pair.data(), pair.size());
  stream.SetPosition(0);
  if (got < pair.size() || pair[0] != pair[1]) return false;
  return pair[0] == 0xFE || pair[0] == 0xA5 || pair[0] == 0xB6;
}

}  // namespace

void ConvertVoiceData(TMemoryStream& stream, std::uint32_t stages) {
  if (stages & StageRepackWav49) {
    RepackWav49(stream);
    stream.SetPosition(0);
  }
  if (stages & StageFrameVoiceData) {
    FrameVoiceData(stream);
    stream.SetPosition(0);
  }
}

std::int32_t PrepareVoiceFile(TMemoryStream& stream) {
  try {
    stream.SetPosition(0);
    const std::size_t loadedSize = stream.Size();
    ExtractRiffData(stream);
    stream.SetPosition(0);
    // A changed size means a RIFF wrapper came off: its data is WAV49 audio.
    const bool unwrapped = stream.Size() != loadedSize;
    std::uint32_t stages = 0;
    if (!BeginsWithMarker(stream)) {
      stages = StageFrameVoiceData | (unwrapped ? StageRepackWav49 : 0);
    }
    ConvertVoiceData(stream, stages);
    return 0;
  } catch (...) {
    return 1;
  }
}

}  // namespace zqv
