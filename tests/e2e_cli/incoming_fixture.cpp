#include "tests/e2e_cli/incoming_fixture.h"

#include <cstring>

#include "tests/support/ringing_call.h"
#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv::cli::testing {

Wav ReadWav(const std::filesystem::path& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file.string());
  Wav wav;
  if (stream.Size() >= 52) std::memcpy(&wav.length, stream.Data() + 48, 4);
  EXPECT_EQ(PrepareVoiceFile(stream), 0) << file;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode({stream.Data(), stream.Size()}, wav.samples);
  return wav;
}

sim::Scenario IncomingFixture::WithCallerId() {
  sim::Scenario s = FastScenario();
  s.callerIdOn = true;
  return s;
}

sim::IncomingCall IncomingFixture::Call(std::string number, std::string name,
                                        sim::CallerIdForm form) {
  return testing_support::RingingCall(std::move(number), std::move(name), form);
}

void IncomingFixture::CallsAfterOpen(const std::vector<sim::IncomingCall>& calls,
                                     sim::Dialect dialect) {
  // The last command of the open: the init string, or the ITU set's caller-ID switch.
  ASSERT_TRUE(modem->WaitForCommand(dialect == sim::Dialect::Hash ? "AT&H1" : "AT+VCID=1", 10s));
  for (const auto& call : calls) modem->QueueCall(call);
}

std::filesystem::path IncomingFixture::Messages() {
  const std::filesystem::path dir = Dir() / "messages";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zqv::cli::testing
