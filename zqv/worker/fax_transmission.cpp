#include "zqv/protocol/dial_string.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {
constexpr std::uint8_t kFaxTerminator = '.';
}

bool TFaxModem::FaxDial() {
  class1_.reset();
  // Anything but a dial string could end the dial command and run another one.
  if (!IsDialString(FNumber)) {
    completion_.errorText = kNotADialString;
    return false;
  }
  const TFaxRoute route = FaxRoute();
  if (route.kind == TFaxRoute::Kind::Fail) return false;
  if (route.kind == TFaxRoute::Kind::Class1) return Class1Dial(route.serviceClass);
  const std::string select(voiceSet_->Texts().faxClass20);
  if (Command(select + "\r", 500) != TWaitOutcome::Done) return false;
  std::string text = ReadResponse();
  if (Holds(text, "\r\nERROR\r\n")) {
    completion_.errorText = "CLASS 2.0 not supported";
    return false;
  }
  if (Command(FFaxSetup + "\r", 500) != TWaitOutcome::Done) return false;
  text = ReadResponse();  // an ERROR to the set-up does not stop the call

  const TWaitOutcome r =
      Command(FNumber.empty() ? std::string("ATX0D\r") : "ATD" + FNumber + "\r", 70000);
  text = ReadResponse();
  if (HangupCode(text) != 0) {
    completion_.errorText = HangupText(text);
    return false;
  }
  if (r != TWaitOutcome::Done) return false;
  if (Holds(text, "\r\nOK\r\n")) {
    text = ReadResponse();
    if (HangupCode(text) != 0) {
      completion_.errorText = HangupText(text);
      return false;
    }
    if (Holds(text, "\r\nNO CARRIER\r\n")) {
      completion_.errorText = "No carrier";
      return false;
    }
    return true;
  }
  if (Holds(text, "\r\nNO DIALTONE\r\n") || Holds(text, "\r\nNO DIAL TONE\r\n")) {
    completion_.errorText = "No dial tone";
  } else if (Holds(text, "\r\nBUSY\r\n")) {
    completion_.errorText = "Busy";
  } else {
    completion_.errorText = "Call failed";
  }
  return false;
}

bool TFaxModem::FaxSend() {
  if (class1_) return Class1Send();
  FModem->SetTerminator(kFaxTerminator);
  FModem->FResponseEvent.Reset();
  FModem->StartTransmit("AT+FDT");
  if (AwaitResponse(60000) != TWaitOutcome::Done) {
    completion_.errorText = HangupText(ReadResponse());
    return false;
  }
  std::string text = ReadResponse();
  if (!Holds(text, "\r\nCONNECT\r\n")) {
    completion_.errorText = HangupText(text);
    return false;
  }
  // A short page can be answered before the CONNECT was even taken: the answer then came
  // with it, and counts as what followed the data.
  const std::string early = AfterConnect(text);
  if (WaitTransfer(FTimeout) != TWaitOutcome::Done) return false;
  text = early + ReadResponse();
  const std::int32_t status = HangupCode(text);
  if (status > 0) completion_.errorText = HangupText(text);
  if (!Holds(text, "\r\nOK\r\n")) return false;
  if (status == 0) return true;
  completion_.errorText = HangupText(text);
  return false;
}

}  // namespace zqv
