#include "zqv/worker/voice_set.h"

#include "zqv/protocol/response_text.h"
#include "zqv/worker/hash_voice_set.h"
#include "zqv/worker/itu_voice_set.h"

namespace zqv {

bool TVoiceSet::InitAccepted(const std::string& init, TVoiceSetLine& line) const {
  if (Holds(line.LastAnswer(), "\r\nERROR\r\n")) {
    line.Fail("The modem refused " + init + ": ERROR");
    return false;
  }
  if (line.LastAnswer().empty()) {
    line.Fail("The modem did not answer " + init);
    return false;
  }
  return true;
}

std::unique_ptr<TVoiceSet> NamedVoiceSet(TDialect dialect) {
  switch (dialect) {
    case TDialect::Hash:
      return std::make_unique<THashVoiceSet>(true);
    case TDialect::V253:
      return std::make_unique<TItuVoiceSet>();
    case TDialect::Auto:
      break;
  }
  return nullptr;
}

std::vector<std::unique_ptr<TVoiceSet>> ProbedVoiceSets() {
  // The "#" set first: its modems often answer AT+FCLASS=? too, and then the "#" set is the
  // one they speak best.
  std::vector<std::unique_ptr<TVoiceSet>> sets;
  sets.push_back(std::make_unique<THashVoiceSet>(false));
  sets.push_back(std::make_unique<TItuVoiceSet>());
  return sets;
}

std::unique_ptr<TVoiceSet> FirstVoiceSet() {
  return std::make_unique<THashVoiceSet>(true);
}

}  // namespace zqv
