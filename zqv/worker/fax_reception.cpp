#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "zqv/faxfile/fax_tiff_writer.h"
#include "zqv/os/clock.h"
#include "zqv/protocol/fax_receive_reports.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/result_codes.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

namespace {

// Sent once the modem has said CONNECT to AT+FDR: the terminal is ready for the page data.
constexpr char kDc2 = 0x12;
// Longest wait for the modem to answer AT+FDR: the far end trains and sends its next page.
constexpr std::int64_t kPageStartMs = 60000;
// Longest wait for the page status once the data has ended.
constexpr std::int64_t kPageStatusMs = 10000;
// Longest wait for the modem to end a page it was asked to end.
constexpr std::int64_t kPageEndMs = 2000;

std::string NoLineText(std::int32_t page) {
  return "Page " + std::to_string(page) + " held no coded line (no EOL): not kept";
}

bool HoldsFinalCode(const std::string& text) {
  return Holds(text, "\r\nOK\r\n") || Holds(text, "\r\nERROR\r\n") ||
         Holds(text, "\r\nNO CARRIER\r\n");
}

// Whether a response is nothing but the rings of the call being answered (and what comes with
// them, such as caller-ID lines): no answer to a command yet.
bool OnlyRings(std::string text) {
  constexpr std::string_view kRing = "\r\nRING\r\n";
  if (!Holds(text, kRing)) return false;
  for (auto at = text.find(kRing); at != std::string::npos; at = text.find(kRing, at))
    text.erase(at, kRing.size());
  return MatchResultCode(ResultPatterns, text) == rcNone;
}

}  // namespace

TWaitOutcome TFaxModem::AnswerPastRings(const std::string& command, std::int64_t limitMs,
                                        std::string& response) {
  TWaitOutcome r = Command(command, limitMs);
  response.clear();
  for (;;) {
    // Reset before taking the text: an answer that comes after the take sets it again.
    FModem->FResponseEvent.Reset();
    response += ReadResponse();
    if (r != TWaitOutcome::Done || !OnlyRings(response)) return r;
    r = AwaitResponse(limitMs);
  }
}

void TFaxModem::NoteFaxReports(const std::string& text) {
  const TFaxDialect& dialect = *faxDialect_;
  if (auto id = RemoteIdReport(text, dialect.callerId, dialect.calledId))
    remoteId_ = std::move(*id);
  if (const auto session = SessionReport(text, dialect.session)) session_ = *session;
}

bool TFaxModem::FaxAnswer() {
  class1_.reset();
  remoteId_.clear();
  pagesReceived_ = 0;
  session_ = {};
  if (!IsStationId(FLocalId)) {
    completion_.errorText = "Invalid character in local id";
    return false;
  }
  const TFaxRoute route = FaxRoute();
  if (route.kind == TFaxRoute::Kind::Fail) return false;
  if (route.kind == TFaxRoute::Kind::Class1) return Class1Answer(route.serviceClass);
  faxDialect_ = route.dialect;
  const TFaxDialect& dialect = *faxDialect_;
  const std::string select = SelectCommand(dialect, voiceSet_->Texts()) + "\r";
  // The caller may ring again while these run: a RING is never taken for a command's answer.
  std::string text;
  if (AnswerPastRings(select, 500, text) != TWaitOutcome::Done) return false;
  if (Holds(text, "\r\nERROR\r\n")) {
    completion_.errorText = NotSupportedText(dialect);
    return false;
  }
  // The set-up answers are not examined: a modem without one of them still takes the call.
  if (AnswerPastRings("AT+FCR=1\r", 500, text) != TWaitOutcome::Done) return false;
  if (!FLocalId.empty()) {
    if (AnswerPastRings(LocalIdCommand(dialect, FLocalId) + "\r", 500, text) != TWaitOutcome::Done)
      return false;
  }
  if (AnswerPastRings(SetupCommand(dialect, FFaxSetup) + "\r", 500, text) != TWaitOutcome::Done)
    return false;
  if (AnswerPastRings(std::string(dialect.bitOrderQuery) + "\r", 500, text) != TWaitOutcome::Done)
    return false;
  FPagesMsbFirst = zqv::PagesMsbFirst(dialect, text);

  const TWaitOutcome r = AnswerPastRings("ATA\r", 70000, text);
  NoteFaxReports(text);
  if (HangupCode(text) != 0) {
    completion_.errorText = HangupText(text);
    return false;
  }
  if (r != TWaitOutcome::Done) return false;
  if (Holds(text, "\r\nOK\r\n")) return true;
  completion_.errorText = Holds(text, "\r\nNO CARRIER\r\n") ? "No carrier" : "Call failed";
  return false;
}

bool TFaxModem::FaxReceive() {
  if (class1_) return Class1Receive();
  const TFaxDialect& dialect = *faxDialect_;
  const std::string hangup(dialect.hangup);
  std::optional<TFaxTiffWriter> tiff;
  if (!OpenReceiveFile(tiff)) return false;
  const std::int64_t deadline = MonotonicMs() + std::max<std::int32_t>(FTimeout, 0);
  const auto left = [&](std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
    return std::clamp<std::int64_t>(deadline - MonotonicMs(), 0, most);
  };
  bool result = false;
  std::int32_t pagesSeen = 0;
  std::optional<std::string> notKept;  // why a page was dropped
  for (;;) {
    FModem->FResponseEvent.Reset();
    FModem->StartReceive("AT+FDR");
    const TWaitOutcome r = AwaitResponse(left(kPageStartMs));
    std::string text = ReadResponse();
    NoteFaxReports(text);
    if (!Holds(text, "\r\nCONNECT\r\n")) {
      // No page: the call is over. A hang-up status of 0 is the end the far end asked for.
      if (HangupCode(text) != 0) {
        completion_.errorText = HangupText(text);
      } else if (r == TWaitOutcome::Done && Holds(text, hangup)) {
        result = tiff->Pages() > 0;
        if (!result) completion_.errorText = notKept.value_or("No page received");
      } else if (r == TWaitOutcome::Done) {
        completion_.errorText = "Call failed";
      }
      break;
    }
    ++pagesSeen;
    const std::string early = AfterConnect(text);
    FaxTiffPage layout;
    layout.msbFirst = FPagesMsbFirst;
    layout.twoDimensional = session_.TwoDimensional();
    layout.fine = session_.Fine();
    if (session_.Pixels() > 0) layout.width = session_.Pixels();
    tiff->BeginPage(layout);
    // The page goes to the file as it comes.
    std::optional<std::string> failed;
    const TReceiveSink sink = [&](std::string_view data) {
      if (failed || tiff->PageFull()) return false;
      try {
        return tiff->AddPageData(data);
      } catch (const EWriteError& e) {
        failed = e.what();
        return false;
      }
    };
    FModem->Send(std::string(1, kDc2));
    // Only the page's end ends it: a calling tone or key of a voice phase before does not.
    const TWaitOutcome t = WaitTransfer(left(), false, sink);
    if (failed) {
      EndReceive(kPageEndMs);
      completion_.errorText = *failed;
      return false;  // nothing of the file is published
    }
    if (t != TWaitOutcome::Done || LinkMode() == kModeReceive || tiff->PageFull()) {
      // Stopped, out of time or past its bound within the page: what came of it is kept,
      // marked bad.
      const bool pageFull = tiff->PageFull();
      const bool fileFull = tiff->FileFull();
      EndReceive(kPageEndMs);
      if (!tiff->EndPage(true)) notKept = NoLineText(pagesSeen);
      if (fileFull) {
        completion_.errorText = "Page " + std::to_string(pagesSeen) +
                                " reached the largest size a TIFF file holds: cut short";
      } else if (pageFull) {
        completion_.errorText = "Page " + std::to_string(pagesSeen) + " passed " +
                                std::to_string(TFaxTiffWriter::kPageLimit >> 20) +
                                " MiB, the most a page may hold: cut short";
      }
      break;
    }
    FModem->FResponseEvent.Reset();
    text = early + ReadResponse();
    if (!HoldsFinalCode(text)) {
      AwaitResponse(left(kPageStatusMs));
      text += ReadResponse();
    }
    NoteFaxReports(text);
    const std::optional<int> status = PageStatusReport(text, dialect.pageStatus);
    // Data the link could not keep leaves a hole in the page.
    const bool holed = FModem->ReceivedDropped() > 0;
    if (!tiff->EndPage((status && !PageGood(*status)) || holed)) notKept = NoLineText(pagesSeen);
    if (HangupCode(text) != 0) {
      completion_.errorText = HangupText(text);
      break;
    }
    if (Holds(text, hangup)) {  // the modem ended the call with the page
      result = tiff->Pages() > 0;
      if (!result) completion_.errorText = notKept.value_or("No page received");
      break;
    }
    if (!HoldsFinalCode(text)) break;  // no status in time: the call is lost
  }
  return PublishReceived(*tiff, result, notKept.value_or(std::string()));
}

bool TFaxModem::OpenReceiveFile(std::optional<TFaxTiffWriter>& tiff) {
  pagesReceived_ = 0;
  completion_.writtenFile = std::string();
  if (const auto refused = RefusedAtOnce(FFile, fileExisting_)) {
    completion_.errorText = *refused;  // before a page is asked for
    return false;
  }
  try {
    tiff.emplace(FFile);
  } catch (const EWriteError& e) {
    completion_.errorText = e.what();
    return false;
  }
  return true;
}

bool TFaxModem::PublishReceived(TFaxTiffWriter& tiff, bool result, const std::string& noPageText) {
  pagesReceived_ = tiff.Pages();
  if (pagesReceived_ == 0) {
    if (completion_.errorText.empty()) completion_.errorText = noPageText;
    return false;
  }
  try {
    completion_.writtenFile = tiff.Publish(fileExisting_);
  } catch (const EWriteError& e) {
    completion_.errorText = e.what();
    return false;
  }
  return result;
}

}  // namespace zqv
