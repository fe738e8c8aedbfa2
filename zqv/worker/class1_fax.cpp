#include "zqv/worker/class1_fax.h"

#include <utility>

#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/worker/class1_pages.h"

namespace zqv {
namespace {

using t30::TClass1Result;

constexpr std::int64_t CommandMs = 2000;
constexpr std::int64_t AnswerMs = 70000;

std::string DialFailureText(TClass1Result result) {
  switch (result) {
    case TClass1Result::Busy:
      return "Busy";
    case TClass1Result::NoDialTone:
      return "No dial tone";
    case TClass1Result::NoCarrier:
      return "No carrier";
    default:
      return "Call failed";
  }
}

}  // namespace

std::string Class1HangupText(std::int32_t code) {
  return HangupText("+FHS:" + std::to_string(code) + "\r\n");
}

TClass1Fax::TClass1Fax(TModem& modem, const TEvent& stop, TClass1Port::TNote note)
    : port_(modem, stop, std::move(note)) {}

std::string TClass1Fax::RemoteId() const {
  return call_ ? call_->Session().RemoteId() : "";
}

std::int32_t TClass1Fax::Pages() const {
  return call_ ? static_cast<std::int32_t>(call_->Session().Pages()) : 0;
}

bool TClass1Fax::Select(t30::TServiceClass serviceClass, const std::string& ratesQuery) {
  const std::string text(t30::ClassText(serviceClass));
  const TPortAnswer select = port_.Command("AT+FCLASS=" + text, CommandMs);
  if (select.End != TPortEnd::Done) return false;
  if (select.Result != TClass1Result::Ok) {
    errorText_ = "CLASS " + text + " not supported";
    return false;
  }
  const TPortAnswer rates = port_.Command(ratesQuery, CommandMs);
  if (rates.End != TPortEnd::Done) return false;
  rates_ = t30::ParseModemRates(rates.Text);
  if (rates_.empty()) {
    errorText_ = "The modem lists no fax rate for CLASS " + text;
    return false;
  }
  return true;
}

bool TClass1Fax::Finish(TPortEnd end) {
  if (end != TPortEnd::Done) return false;  // stopped, or the port went away
  if (!call_->Ended()) return true;
  if (const auto failure = call_->DialFailure()) {
    errorText_ = DialFailureText(*failure);
    return false;
  }
  if (call_->Code() == t30::hangup::Normal) return true;
  errorText_ = Class1HangupText(call_->Code());
  return false;
}

bool TClass1Fax::Dial(t30::TServiceClass serviceClass, const std::string& dialCommand,
                      const std::string& localId) {
  if (!Select(serviceClass, "AT+FTM=?")) return false;
  t30::TSessionOptions options;
  options.Role = t30::TRole::Transmit;
  options.LocalId = localId;
  options.Rates = rates_;
  // Each page is coded again as the far end takes it just before it goes (class1_pages.h): MR
  // where it has it, fine or normal, A4 wide.
  options.Fine = true;
  options.TwoDimensional = true;
  options.Ecm = ecm_;
  call_.emplace(port_, options);
  call_->Begin(dialCommand);
  if (!Finish(call_->Run(TClass1Call::TUntil::PageDue))) return false;
  if (!call_->Ended()) return true;
  errorText_ = "Call failed";
  return false;
}

bool TClass1Fax::Send(const std::string& data) {
  if (!call_ || call_->Ended()) {
    errorText_ = "No fax call to send on";
    return false;
  }
  std::vector<std::string> pages = SplitSendPages(data);
  if (pages.empty()) {
    errorText_ = "The page data holds no coded line";
    return false;
  }
  call_->SetPages(std::move(pages));
  const bool sent = Finish(call_->Run(TClass1Call::TUntil::End));
  return sent && call_->Ended();
}

bool TClass1Fax::Answer(t30::TServiceClass serviceClass, const std::string& localId) {
  localId_ = localId;
  if (!Select(serviceClass, "AT+FRM=?")) return false;
  const TPortAnswer answer = port_.Command("ATA", AnswerMs);
  if (answer.End != TPortEnd::Done) return false;
  if (answer.Result == TClass1Result::Connect) return true;
  errorText_ = answer.Result == TClass1Result::NoCarrier ? "No carrier" : "Call failed";
  return false;
}

bool TClass1Fax::Receive(const TKeep& keep) {
  if (rates_.empty()) {
    errorText_ = "No fax call answered";
    return false;
  }
  t30::TSessionOptions options;
  options.Role = t30::TRole::Receive;
  options.LocalId = localId_;
  options.Rates = rates_;
  options.Fine = true;
  options.TwoDimensional = true;
  options.Width = t30::TWidth::A4;
  options.Length = t30::TLength::Unlimited;
  options.Ecm = ecm_;
  call_.emplace(port_, options);
  call_->SetKeepPage([&](const std::string& data, const t30::TSettings& dcs) {
    if (keep) keep({data, false, dcs.TwoDimensional, dcs.Fine, t30::Pixels(dcs.Width), false});
  });
  call_->Begin();
  return Finish(call_->Run(TClass1Call::TUntil::End)) && call_->Ended();
}

}  // namespace zqv
