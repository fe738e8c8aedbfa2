#include <algorithm>
#include <cstring>

#include "zqv/voicefile/gsm_layout.h"
#include "zqv/voicefile/stage_output.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {

void FrameVoiceData(TMemoryStream& stream) {
  // Whole frames from the position on, taken in place; a short last piece is left out.
  const std::size_t start = std::min(stream.Position(), stream.Size());
  const std::size_t count = (stream.Size() - start) / GsmFrameSize;
  TMemoryStream output;
  output.SetSize(count * VoiceFrameSize);
  const std::uint8_t* frame = stream.Data() + start;
  std::uint8_t* out = output.Data();
  for (std::size_t n = 0; n < count; ++n) {
    out[0] = 0xFE;
    out[1] = 0xFE;
    std::memcpy(out + 2, frame, GsmFrameSize);
    out[35] = 0x00;
    out[36] = 0xA5;
    out[37] = 0xA5;
    frame += GsmFrameSize;
    out += VoiceFrameSize;
  }
  ReplaceContent(stream, std::move(output));
}

}  // namespace zqv
