#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zqv/protocol/t30/session.h"
#include "zqv/worker/class1_port.h"

namespace zqv {

// One fax call in class 1 or 1.0: the control procedure (t30::TSession) carried out on the
// line through TClass1Port, its timers kept here as deadlines on the layer's clock.
class TClass1Call {
 public:
  // Where a run stops.
  enum class TUntil : std::uint8_t { PageDue, End };
  // A page confirmed to the sender: its data as it came, and the DCS it came under.
  using TKeepPage = std::function<void(const std::string& data, const t30::TSettings& settings)>;

  TClass1Call(TClass1Port& port, t30::TSessionOptions options);

  // Sending: the session starts with the dial command, whose CONNECT brings the first frame.
  // Receiving: the answer's CONNECT has come and the modem sends frames.
  void Begin(std::string dialCommand = {});
  // Runs the procedure until the first page is due (PageDue) or the call ends. Stopped or Gone
  // when the stop came or the port went away; Done otherwise.
  TPortEnd Run(TUntil until);

  // Sending: the pages, each ended by its RTC. Set before the run that sends them.
  void SetPages(std::vector<std::string> pages);
  void SetKeepPage(TKeepPage keep) { keep_ = std::move(keep); }

  bool Ended() const { return ended_; }
  // The hang-up code the procedure ended with (0: every page went through).
  std::int32_t Code() const { return code_; }
  // The dial's own result when it brought no CONNECT (busy, no dial tone, no carrier).
  std::optional<t30::TClass1Result> DialFailure() const { return dialFailure_; }
  const t30::TSession& Session() const { return session_; }

 private:
  std::optional<t30::TEvent> Execute(const t30::TAction& action);
  // Frames through the command (+FTH at a rate), and one frame through +FRH at a rate.
  std::optional<t30::TEvent> SendFrames(const std::vector<t30::TFrame>& frames,
                                        const std::string& command);
  std::optional<t30::TEvent> ReceiveFrame(const std::string& command, std::size_t most);
  // Error correction: the next frame of the carrier taken in through +FRM.
  std::optional<t30::TEvent> ReceiveDataFrame(const t30::TReceiveDataFrame& receive);
  std::optional<t30::TEvent> ReceiveTraining(const t30::TReceiveTraining& receive);
  std::optional<t30::TEvent> ReceivePage(const t30::TReceivePage& receive);
  std::optional<t30::TEvent> Transmit(const std::string& command, const std::string& data,
                                      std::int32_t bitRate);
  std::optional<t30::TEvent> Silence(const std::string& command, std::int32_t ms);
  // The timer that runs out first, and when.
  std::optional<std::pair<t30::TTimer, std::int64_t>> NextDeadline() const;
  bool Failed(const TPortAnswer& answer);

  TClass1Port& port_;
  t30::TSession session_;
  std::vector<t30::TAction> actions_;
  std::array<std::optional<std::int64_t>, 5> deadlines_{};
  std::string dialCommand_;
  bool framesOpen_ = false;  // the modem is in HDLC transmit already (after the answer)
  std::vector<std::string> pages_;
  std::string page_;                    // the page last received
  std::deque<t30::TEvent> dataFrames_;  // frames of the last +FRM not yet handed to the session
  bool dataEnded_ = false;              // and its carrier has ended
  TKeepPage keep_;
  bool ended_ = false;
  std::int32_t code_ = 0;
  std::optional<t30::TClass1Result> dialFailure_;
  std::optional<TPortEnd> interrupted_;
};

}  // namespace zqv
