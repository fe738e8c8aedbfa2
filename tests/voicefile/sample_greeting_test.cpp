// The committed sample must be what the component plays: a short GSM 6.10 WAV whose voice
// data decodes to the same audio as the file itself.
#include <gtest/gtest.h>

#include "sound_files.h"
#include "voice_bytes.h"

namespace zqv::test {
namespace {

const std::string Greeting = std::string(ZQV_SAMPLES_DIR) + "/greeting.wav";

TEST(SampleGreeting, IsAShortModemGsmWav) {
  const TSound sound = ReadSound(Greeting);
  EXPECT_EQ(sound.Info.format, SF_FORMAT_WAV | SF_FORMAT_GSM610);
  EXPECT_EQ(sound.Info.samplerate, 8000);
  EXPECT_EQ(sound.Info.channels, 1);
  EXPECT_GE(sound.Info.frames, 2 * 8000);
  EXPECT_LE(sound.Info.frames, 4 * 8000);
}

TEST(SampleGreeting, VoiceDataDecodesToTheSameAudio) {
  TMemoryStream stream;
  stream.LoadFromFile(Greeting);
  ASSERT_EQ(PrepareVoiceFile(stream), 0);
  ASSERT_EQ(stream.Size() % VoiceFrameSize, 0u);
  const std::vector<short> fromVoiceData = DecodeVoiceData(stream.Bytes());
  EXPECT_EQ(fromVoiceData, ReadSound(Greeting).Samples);
}

}  // namespace
}  // namespace zqv::test
