// Caller ID and the country of installation: what an open and a hang-up send for them, and a
// caller ID that comes while a call is up.

#include "zqv/protocol/country_listing.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

// The enable commands modems take, in the order they are tried.
constexpr const char* kCallerIdEnables[] = {"AT+VCID=1", "AT#CID=1"};

}  // namespace

void TFaxModem::EnableCallerId() {
  const bool wanted =
      callerIdReporting_ == TCallerIdReporting::On ||
      (callerIdReporting_ == TCallerIdReporting::Default && voiceSet_->CallerIdByDefault());
  if (!wanted) return;
  // The one the modem took before, then the others. A refusal leaves the request as it is.
  if (!callerIdEnable_.empty() && Try(callerIdEnable_) && Holds(FLastResponse, "\r\nOK\r\n"))
    return;
  for (const char* command : kCallerIdEnables) {
    if (command == callerIdEnable_) continue;
    if (!Try(command)) return;  // no answer at all: the modem is gone or deaf
    if (Holds(FLastResponse, "\r\nOK\r\n")) {
      callerIdEnable_ = command;
      return;
    }
  }
}

void TFaxModem::SetCountryOfInstallation() {
  if (country_.empty()) return;
  if (!Try("AT+GCI=?") || !ListsCountry(FLastResponse, country_)) return;
  Try(CountrySelectCommand(country_));
}

bool TFaxModem::CallWaiting(const std::string& text) {
  if (!callUp_ || Holds(text, "RING")) return false;
  std::optional<CallerId> id = ParseCallerId(text);
  if (!id) return false;
  id->callWaiting = true;
  FWindow.Post(TMessage{notice_queue::UM_RING, 0, 0, {}, *id});
  return true;
}

}  // namespace zqv
