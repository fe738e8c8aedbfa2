#include <optional>

#include "zqv/os/clock.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {
// Longer than any pause between two rings of one call: a ring after such a silence is a new
// call, whose caller is not the last one's.
constexpr std::int64_t kNewCallGapMs = 10000;
}  // namespace

void TFaxModem::Ringing() {
  // The caller-ID lines come between the first and second RING, so they arrive in the text
  // that ends with the second one; they are read before UM_RING so that OnRing sees them.
  const std::string taken = FModem->TakeResponse();
  const std::string text = ringText_ + taken;
  ringText_.clear();
  const std::int64_t now = MonotonicMs();
  // DTMF caller ID comes as DLE codes, before the first RING on most lines. Codes that came
  // while idle are no call's but this one's.
  std::optional<CallerId> id = ParseCallerId(text);
  if (!callUp_) {
    FModem->FCodeEvent.Reset();
    if (const auto dtmf = ParseDtmfCallerId(FModem->TakeCodes())) {
      if (!id) id = CallerId{};
      if (id->number.empty()) id->number = dtmf->number;
    }
  }
  if (id) {
    callerId_ = *id;
  } else if (!lastRingMs_ || now - *lastRingMs_ > kNewCallGapMs) {
    callerId_ = {};
  }
  lastRingMs_ = now;
  FWindow.Post(TMessage{notice_queue::UM_RING, 0, 0, {}, callerId_});
  // What a command's answer held has been posted with it. A caller-ID packet that could not
  // be read is said so after the modem's text.
  std::string posted = taken;
  if (id && !id->problem.empty()) posted += "\r\n(ZQV: " + id->problem + ")\r\n";
  if (FWindow && !posted.empty()) {
    FWindow.Post(TMessage{notice_queue::UM_RESPONSE, posted.size(), 0,
                          TBlock(posted.begin(), posted.end())});
  }
  FLastResponse = posted;
  FModem->FRingEvent.Reset();
}

void TFaxModem::ForgetCaller() {
  callerId_ = {};
  lastRingMs_.reset();
  ringText_.clear();
}

}  // namespace zqv
