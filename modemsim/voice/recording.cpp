#include "modemsim/voice/recording.h"

namespace zqv::sim {

std::vector<std::int16_t> Recording::AllSamples() const {
  std::vector<std::int16_t> all;
  for (const VoiceTransmit& t : transmits)
    all.insert(all.end(), t.samples.begin(), t.samples.end());
  return all;
}

std::string Recording::AllPages() const {
  std::string all;
  for (const FaxPage& p : pages) all += p.data;
  return all;
}

int Recording::EndedTransmits() const {
  int n = 0;
  for (const VoiceTransmit& t : transmits) n += t.ended ? 1 : 0;
  return n;
}

}  // namespace zqv::sim
