#include "modemsim/transport/dle.h"

namespace zqv::sim {

DleDecoder::Step DleDecoder::Feed(char byte) {
  Step step;
  if (!pending_) {
    if (byte == kDle) {
      pending_ = true;
    } else {
      step.dataBytes = 1;
      step.data = byte;
    }
    return step;
  }
  pending_ = false;
  if (byte == kDle || byte == kSub) {
    step.dataBytes = byte == kDle ? 1 : 2;
    step.data = kDle;
  } else {
    step.isCode = true;
    step.code = byte;
  }
  return step;
}

std::string DleEncode(std::string_view data, bool useSub) {
  std::string out;
  out.reserve(data.size() + data.size() / 8 + 2);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != kDle) {
      out += data[i];
    } else if (useSub && i + 1 < data.size() && data[i + 1] == kDle) {
      out += kDle;
      out += kSub;
      ++i;
    } else {
      out += kDle;
      out += kDle;
    }
  }
  return out;
}

}  // namespace zqv::sim
