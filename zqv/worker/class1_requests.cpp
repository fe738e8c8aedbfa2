// The fax requests in class 1 and 1.0, and the choice of class at a fax dial or answer.
#include <optional>
#include <string>

#include "zqv/faxfile/fax_tiff_writer.h"
#include "zqv/protocol/t30/fax_class_choice.h"
#include "zqv/worker/class1_fax.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {
namespace {

constexpr std::int64_t ListingMs = 2000;

}  // namespace

TFaxModem::TFaxRoute TFaxModem::FaxRoute() {
  switch (FFaxClass) {
    case TFaxClass::Class1:
      return {TFaxRoute::Kind::Class1, t30::TServiceClass::Class1};
    case TFaxClass::Class1_0:
      return {TFaxRoute::Kind::Class1, t30::TServiceClass::Class1_0};
    case TFaxClass::Class2:
      return {TFaxRoute::Kind::Modem, t30::TServiceClass::Class2, &Class2Dialect()};
    case TFaxClass::Class2_0:
      return {TFaxRoute::Kind::Modem, t30::TServiceClass::Class2_0, &Class20Dialect()};
    case TFaxClass::Auto:
      break;
  }
  // A caller may ring again while the listing is asked for: a RING is never taken for it.
  std::string listing;
  if (AnswerPastRings("AT+FCLASS=?\r", ListingMs, listing) != TWaitOutcome::Done)
    return {TFaxRoute::Kind::Fail, {}};
  // Class 2 comes last: the pre-standard class, where each modem spoke it its own way.
  const auto best = t30::BestFaxClass(listing, true);
  if (!best) {
    completion_.errorText = "The modem lists no fax class this library runs";
    return {TFaxRoute::Kind::Fail, {}};
  }
  if (*best == t30::TServiceClass::Class2_0)
    return {TFaxRoute::Kind::Modem, *best, &Class20Dialect()};
  if (*best == t30::TServiceClass::Class2) return {TFaxRoute::Kind::Modem, *best, &Class2Dialect()};
  return {TFaxRoute::Kind::Class1, *best};
}

TClass1Fax& TFaxModem::StartClass1() {
  class1_.emplace(*FModem, *FStopEvent, [this](const std::string& text) {
    if (FWindow && !text.empty()) {
      TBlock block(text.begin(), text.end());
      FWindow.Post(TMessage{notice_queue::UM_RESPONSE, text.size(), 0, std::move(block)});
    }
  });
  return *class1_;
}

bool TFaxModem::Class1Dial(t30::TServiceClass serviceClass) {
  TClass1Fax& fax = StartClass1();
  const std::string dial = FNumber.empty() ? std::string("ATX0D") : "ATD" + FNumber;
  const bool result = fax.Dial(serviceClass, dial, FLocalId);
  remoteId_ = fax.RemoteId();
  if (!result) completion_.errorText = fax.ErrorText();
  return result;
}

bool TFaxModem::Class1Send() {
  const std::string data(reinterpret_cast<const char*>(FModem->FTransmitData.Data()),
                         FModem->FTransmitData.Size());
  const bool result = class1_->Send(data);
  remoteId_ = class1_->RemoteId();
  if (!result) completion_.errorText = class1_->ErrorText();
  return result;
}

bool TFaxModem::Class1Answer(t30::TServiceClass serviceClass) {
  remoteId_.clear();
  pagesReceived_ = 0;
  TClass1Fax& fax = StartClass1();
  const bool result = fax.Answer(serviceClass, FLocalId);
  if (!result) completion_.errorText = fax.ErrorText();
  return result;
}

bool TFaxModem::Class1Receive() {
  std::optional<TFaxTiffWriter> tiff;
  if (!OpenReceiveFile(tiff)) return false;
  std::optional<std::string> failed;
  const bool result = class1_->Receive([&](const FaxTiffPage& page) {
    if (failed) return;
    try {
      tiff->BeginPage(page);
      tiff->AddPageData(page.data);
      tiff->EndPage(false);
    } catch (const EWriteError& e) {
      failed = e.what();
    }
  });
  remoteId_ = class1_->RemoteId();
  pagesReceived_ = tiff->Pages();
  if (failed) {
    completion_.errorText = *failed;
    return false;
  }
  if (!result) completion_.errorText = class1_->ErrorText();
  return PublishReceived(*tiff, result, "No page received");
}

}  // namespace zqv
