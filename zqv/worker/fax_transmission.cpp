#include <string>
#include <vector>

#include "zqv/protocol/dial_string.h"
#include "zqv/protocol/fax_receive_reports.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/t30/page_data.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {
// DLE . ends the pages sent as one stream (EOP); DLE ETX a page sent apart.
constexpr std::uint8_t kFaxTerminator = '.';
constexpr std::uint8_t kEtx = 0x03;
// Longest wait for the far end's answer to a post-page command, and for the call's end.
constexpr std::int64_t kPostPageMs = 60000;
constexpr std::int64_t kCallEndMs = 2000;
// How often a page goes out before an RTN ends the call: the modem retrains before each.
constexpr int kPageTries = 3;
// The far end's answer to a page that asks for it again after a retrain (RTN).
constexpr int kRetrainNegative = 2;
}  // namespace

bool TFaxModem::FaxDial() {
  class1_.reset();
  remoteId_.clear();
  // Anything but a dial string could end the dial command and run another one.
  if (!IsDialString(FNumber)) {
    completion_.errorText = kNotADialString;
    return false;
  }
  const TFaxRoute route = FaxRoute();
  if (route.kind == TFaxRoute::Kind::Fail) return false;
  if (route.kind == TFaxRoute::Kind::Class1) return Class1Dial(route.serviceClass);
  faxDialect_ = route.dialect;
  const TFaxDialect& dialect = *faxDialect_;
  if (dialect.idOnDial && !IsStationId(FLocalId)) {
    completion_.errorText = "Invalid character in local id";
    return false;
  }
  if (Command(SelectCommand(dialect, voiceSet_->Texts()) + "\r", 500) != TWaitOutcome::Done)
    return false;
  std::string text = ReadResponse();
  if (Holds(text, "\r\nERROR\r\n")) {
    completion_.errorText = NotSupportedText(dialect);
    return false;
  }
  if (Command(SetupCommand(dialect, FFaxSetup) + "\r", 500) != TWaitOutcome::Done) return false;
  text = ReadResponse();  // an ERROR to the set-up does not stop the call
  if (dialect.idOnDial && !FLocalId.empty()) {
    if (Command(LocalIdCommand(dialect, FLocalId) + "\r", 500) != TWaitOutcome::Done) return false;
    text = ReadResponse();
  }

  const TWaitOutcome r =
      Command(FNumber.empty() ? std::string("ATX0D\r") : "ATD" + FNumber + "\r", 70000);
  text = ReadResponse();
  if (HangupCode(text) != 0) {
    completion_.errorText = HangupText(text);
    return false;
  }
  if (r != TWaitOutcome::Done) return false;
  if (Holds(text, "\r\nOK\r\n")) {
    NoteFaxReports(text);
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
  const TFaxDialect& dialect = *faxDialect_;
  if (!dialect.pagesApart) return SendPage(kFaxTerminator);
  // Each page on its own: the page files joined, told apart by their RTC.
  TMemoryStream& stream = FModem->FTransmitData;
  const std::string data(reinterpret_cast<const char*>(stream.Data()), stream.Size());
  const std::vector<std::string> pages = t30::SplitPages(data, false);
  if (pages.empty()) {
    completion_.errorText = "The page data holds no coded line";
    return false;
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string page = t30::WithRtc(pages[i], false);
    stream.Clear();
    stream.Write(page.data(), page.size());
    stream.SetPosition(0);
    for (int tries = 1;; ++tries) {
      if (!SendPage(kEtx)) return false;
      const TPageAnswer answer =
          EndPageApart(static_cast<std::int32_t>(i + 1), i + 1 == pages.size(), tries < kPageTries);
      if (answer == TPageAnswer::Failed) return false;
      if (answer == TPageAnswer::Taken) break;
    }
  }
  return true;
}

bool TFaxModem::SendPage(std::uint8_t terminator) {
  FModem->SetTerminator(terminator);
  FModem->FResponseEvent.Reset();
  FModem->StartTransmit("AT+FDT", faxDialect_->readyByte);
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

TFaxModem::TPageAnswer TFaxModem::EndPageApart(std::int32_t page, bool last, bool mayRepeat) {
  const TFaxDialect& dialect = *faxDialect_;
  const TWaitOutcome r = Command(PostPageCommand(last) + "\r", kPostPageMs);
  std::string text = ReadResponse();
  if (HangupCode(text) != 0) {
    completion_.errorText = HangupText(text);
    return TPageAnswer::Failed;
  }
  if (r != TWaitOutcome::Done) return TPageAnswer::Failed;
  if (!Holds(text, "\r\nOK\r\n")) {
    completion_.errorText = "Call failed";
    return TPageAnswer::Failed;
  }
  // The far end's answer to the page: MCF or RTP go on, RTN asks for it again; an interrupt,
  // or RTN once the page went out as often as it may, ends the call here.
  const std::optional<int> status = PageStatusReport(text, dialect.pageStatus);
  if (status && *status == kRetrainNegative && mayRepeat) return TPageAnswer::Again;
  if (status && !PageGood(*status)) {
    completion_.errorText = "Page " + std::to_string(page) + " was not taken by the far end (" +
                            std::string(dialect.pageStatus) + std::to_string(*status) + ")";
    return TPageAnswer::Failed;
  }
  if (!last || Holds(text, std::string(dialect.hangup))) return TPageAnswer::Taken;
  // The modem reports the call's end to the command that asks for it, if not before.
  if (Command("AT+FK\r", kCallEndMs) != TWaitOutcome::Done) return TPageAnswer::Taken;
  text = ReadResponse();
  if (HangupCode(text) == 0) return TPageAnswer::Taken;
  completion_.errorText = HangupText(text);
  return TPageAnswer::Failed;
}

}  // namespace zqv
