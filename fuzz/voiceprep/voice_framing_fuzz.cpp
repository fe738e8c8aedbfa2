// zqv-voiceprep's voice data detection on arbitrary bytes. A 38-byte piece has the framing
// exactly when it is the frame the library makes of its GSM bytes; what the tool decodes as
// voice data the zqv program plays as voice data; and the voice data the library prepares from
// a GSM WAV is framed throughout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "tools/audio/voice_data.h"
#include "tools/zqv-voiceprep/voice_data_framing.h"
#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/gsm_layout.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_file.h"

namespace {

using zqv::VoiceFrameSize;
using zqv::fuzz::Require;
using zqv::voiceprep::HasVoiceFraming;
using zqv::voiceprep::LooksLikeVoiceData;

std::vector<std::uint8_t> Framed(std::span<const std::uint8_t> gsmFrames) {
  zqv::TMemoryStream stream;
  stream.Write(gsmFrames.data(), gsmFrames.size());
  stream.SetPosition(0);
  zqv::FrameVoiceData(stream);
  return stream.Bytes();
}

bool AllFramed(const std::vector<std::uint8_t>& voiceData) {
  if (voiceData.size() % VoiceFrameSize != 0) return false;
  for (std::size_t at = 0; at < voiceData.size(); at += VoiceFrameSize) {
    if (!HasVoiceFraming(
            std::span<const std::uint8_t, VoiceFrameSize>(voiceData.data() + at, VoiceFrameSize))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const bool looks = LooksLikeVoiceData(input);
  Require(looks == (size >= 2 && data[0] == 0xFE && data[1] == 0xFE));
  if (looks) Require(zqv::audio::ClassifyVoiceBytes(input) == zqv::audio::VoiceKind::ModemData);

  // Each whole piece of the input against the frame made of its GSM bytes.
  for (std::size_t at = 0; at + VoiceFrameSize <= size; at += VoiceFrameSize) {
    const std::span<const std::uint8_t, VoiceFrameSize> piece(data + at, VoiceFrameSize);
    const std::vector<std::uint8_t> made = Framed(piece.subspan(2, zqv::GsmFrameSize));
    Require(HasVoiceFraming(piece) == std::equal(piece.begin(), piece.end(), made.begin()));
  }

  // The input as GSM frames, through a GSM WAV, back to voice data.
  const std::vector<std::uint8_t> voiceData = Framed(input);
  Require(AllFramed(voiceData) && LooksLikeVoiceData(voiceData) == !voiceData.empty());
  zqv::TMemoryStream prepared;
  const std::vector<std::uint8_t> wav = zqv::MakeGsmWav(voiceData);
  prepared.Write(wav.data(), wav.size());
  prepared.SetPosition(0);
  Require(zqv::PrepareVoiceFile(prepared) == 0);
  Require(AllFramed(prepared.Bytes()));
  Require(prepared.Size() >= voiceData.size());
  return 0;
}
