#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zqv/faxfile/fax_tiff.h"
#include "zqv/protocol/t30/fax_class_choice.h"
#include "zqv/worker/class1_call.h"
#include "zqv/worker/class1_port.h"

namespace zqv {

// A fax call in class 1 or 1.0 across the worker's requests, as class 2.0 splits it: the dial
// (up to the first page) and the pages, or the answer and the reception. Failures read as the
// class 2.0 modem's hang-up statuses would.
class TClass1Fax {
 public:
  using TKeep = std::function<void(const FaxTiffPage& page)>;

  TClass1Fax(TModem& modem, const TEvent& stop, TClass1Port::TNote note);

  // Switches the modem to the class and dials: true once the far end has taken the training and
  // the first page is due.
  bool Dial(t30::TServiceClass serviceClass, const std::string& dialCommand,
            const std::string& localId);
  // Sends the pages (page files joined, each ended by its RTC) and ends the call with DCN.
  bool Send(const std::string& data);
  // Switches the modem to the class and answers: true at the answer's CONNECT. The station
  // gives localId as its CSI.
  bool Answer(t30::TServiceClass serviceClass, const std::string& localId);
  // Runs the reception; each page the sender is told was received goes to keep.
  bool Receive(const TKeep& keep);

  // Error correction where the far end has it too (on unless turned off).
  void SetEcm(bool on) { ecm_ = on; }

  const std::string& ErrorText() const { return errorText_; }
  std::string RemoteId() const;
  std::int32_t Pages() const;

 private:
  bool Select(t30::TServiceClass serviceClass, const std::string& ratesQuery);
  bool Finish(TPortEnd end);

  TClass1Port port_;
  std::vector<t30::TRate> rates_;
  std::optional<TClass1Call> call_;
  std::string localId_;
  std::string errorText_;
  bool ecm_ = true;
};

// The text of a hang-up code, as a class 2.0 modem's status reads.
std::string Class1HangupText(std::int32_t code);

}  // namespace zqv
