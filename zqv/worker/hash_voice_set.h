#pragma once

#include "zqv/worker/voice_set.h"

namespace zqv {

// The "#" set: the init string does it all, the voice data is GSM voice data frames, and every
// printable code is a digit.
class THashVoiceSet final : public TVoiceSet {
 public:
  // anyInitAnswer: asked for by name, any answer to the init string counts, as it always did.
  explicit THashVoiceSet(bool anyInitAnswer);

  std::string InitFor(const std::string& init) const override { return init; }
  bool InitAccepted(const std::string& init, TVoiceSetLine& line) const override;
  std::optional<VoiceCodecKind> SetUp(TVoiceSetLine&, const CodecPreference&) override {
    return VoiceCodecKind::Gsm;
  }
  void AfterHangUp(TVoiceSetLine&) override {}
  CodeMeaning MeaningOf(char code) const override { return MeaningOfHashCode(code); }
  // The last digit is a busy tone, calling tone, data calling tone or silence.
  bool EndsReceive(const DigitStore& digits, bool sliceEnded) const override;

 private:
  bool anyInitAnswer_;
};

}  // namespace zqv
