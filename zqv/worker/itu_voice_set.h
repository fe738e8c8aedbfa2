#pragma once

#include <string>

#include "zqv/worker/voice_set.h"

namespace zqv {

// The ITU set: voice class and a codec the host codes chosen after the init string, caller ID
// asked for, and only keys are digits.
class TItuVoiceSet final : public TVoiceSet {
 public:
  TItuVoiceSet();

  // The component's default init string is the "#" set's, which these modems refuse.
  std::string InitFor(const std::string& init) const override;
  std::optional<VoiceCodecKind> SetUp(TVoiceSetLine& line,
                                      const CodecPreference& preference) override;
  // ATH may leave the modem in another class; the codec goes with the class.
  void AfterHangUp(TVoiceSetLine& line) override;
  CodeMeaning MeaningOf(char code) const override { return MeaningOfItuCode(code); }
  // An event that ends a record slice came.
  bool EndsReceive(const DigitStore&, bool sliceEnded) const override { return sliceEnded; }

 private:
  // What AT+VSM took at set-up; empty until a set-up chose a codec.
  std::string codecSelect_;
};

}  // namespace zqv
