#include "zqv/worker/hash_voice_set.h"

namespace zqv {

namespace {

constexpr TVoiceTexts kHashTexts{
    .probe = "AT#CLS=?",
    .transmit = "AT#VTX",
    .receive = "AT#VRX",
    .transmitEnd = "\r\nVCON\r\n",
    .abortReceive = "AT\r",
    .faxClass20 = "AT#CLS=2.0",
};

}  // namespace

THashVoiceSet::THashVoiceSet(bool anyInitAnswer)
    : TVoiceSet(TDialect::Hash, kHashTexts), anyInitAnswer_(anyInitAnswer) {}

bool THashVoiceSet::InitAccepted(const std::string& init, TVoiceSetLine& line) const {
  if (anyInitAnswer_) return !line.LastAnswer().empty();
  return TVoiceSet::InitAccepted(init, line);
}

bool THashVoiceSet::EndsReceive(const DigitStore& digits, bool) const {
  const std::optional<char> c = digits.Last();
  return c && (*c == 'b' || *c == 'c' || *c == 'e' || *c == 's');
}

}  // namespace zqv
