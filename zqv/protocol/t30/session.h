#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zqv/protocol/t30/actions.h"
#include "zqv/protocol/t30/capabilities.h"
#include "zqv/protocol/t30/ecm_block.h"
#include "zqv/protocol/t30/events.h"

namespace zqv::t30 {

enum class TRole : std::uint8_t { Transmit, Receive };

struct TSessionOptions {
  TRole Role = TRole::Transmit;
  std::string LocalId;
  // The modem's rates (its answer to +FTM=? when sending, +FRM=? when receiving).
  std::vector<TRate> Rates;
  // Receiving: what the station takes. Sending: how the document is coded; a fine or MR document
  // goes out normal or MH to a far end without them, and a width the far end lacks fails.
  bool Fine = true;
  bool TwoDimensional = false;
  TWidth Width = TWidth::A4;
  TLength Length = TLength::Unlimited;
  std::uint32_t Pages = 1;  // sending: how many pages the document has
  // How often one page is sent again after RTN before the session gives up.
  std::int32_t PageRetries = 3;
  // Error correction, used where the far end has it too.
  bool Ecm = true;
};

// The control procedure of one fax call, sending or receiving, as a machine of events and
// actions: it reads events the modem layer brings and answers each with the actions to carry
// out. It keeps no time: the layer runs the timers it starts and reports them as events.
// At most one command is open at a time, and it is the last action of an answer.
class TSession {
 public:
  explicit TSession(TSessionOptions options);

  // The first actions: for a sender, after the dial's CONNECT (the modem takes in frames); for a
  // receiver, after the answer's CONNECT (the modem sends frames).
  std::vector<TAction> Start();
  std::vector<TAction> Handle(const TEvent& event);

  // Sending: the number of pages, where the document comes after the call is set up; it must
  // be set before the first page is sent.
  void SetPages(std::uint32_t pages) { Options_.Pages = pages; }

  bool Done() const { return State_ == TState::Done; }
  std::int32_t HangupCode() const { return HangupCode_; }
  const std::string& RemoteId() const { return RemoteId_; }
  // What the far end's DIS said (sending), or nothing yet.
  const std::optional<TCapabilities>& Remote() const { return Remote_; }
  // The DCS in force: the one sent, or the one received.
  const std::optional<TSettings>& Settings() const { return Settings_; }
  // Sending: pages the far end confirmed. Receiving: pages kept.
  std::uint32_t Pages() const { return Pages_; }

 private:
  enum class TState : std::uint8_t {
    // sending
    AwaitDis,
    SendingDcs,
    AwaitCfr,
    SendingPage,
    SendingPostPage,
    AwaitMcf,
    // sending in error correction
    SendingBlock,
    SendingPps,
    AwaitPpsResponse,
    SendingCtc,
    AwaitCtr,
    SendingEor,
    AwaitErr,
    // receiving
    SendingDis,
    AwaitCommand,
    AwaitTraining,
    SendingResponse,
    AwaitPage,
    AwaitEcmData,
    AwaitDcn,
    // both
    Disconnecting,
    Done,
  };

  void Issue(std::vector<TAction> commands);
  void Next();
  void Sent();
  void Disconnect(std::int32_t code);
  void End(std::int32_t code);
  void Listen();
  bool Listening() const;
  void StartTimer(TTimer timer);
  void StopTimer(TTimer timer);
  bool Running(TTimer timer) const;
  TFrame Own(std::uint8_t fcf, std::vector<std::uint8_t> info = {}, bool final = true) const;
  // Frames of one group gather until the final one; true when the group is complete.
  bool Gather(const TFrame& frame);

  // sending
  void TransmitFrame(const TFrame& frame);
  void TransmitGroup();
  void TransmitTimer(TTimer timer);
  void TransmitSent();
  void SendDcs();
  void SendPage();
  void SendPostPage();
  TSettings Choose() const;
  std::uint8_t PostPageCommand() const;
  std::int32_t PostPageUnanswered() const;
  std::int32_t PostPageInvalid() const;
  // sending in error correction
  void TakePage(std::string data);
  void SendBlock(const TFrameSet& frames, bool quiet);
  TPartialPage Partial() const;
  void SendEcmCommand(TState sending, TFrame frame, bool afterData);
  void RepeatEcmCommand();
  void EcmResponse(const TFrame& response);
  void BlockDone(bool confirmed);
  void EcmSent();
  void EcmTimer(TTimer timer);

  // receiving
  void ReceiveGroup();
  void ReceiveTimer(TTimer timer);
  void ReceiveSent();
  void ReceiveTraining(const std::vector<std::uint8_t>& octets);
  void ReceiveData(bool good);
  void SendDis();
  void Respond(std::uint8_t fcf);
  void AnswerPostPage(std::uint8_t command);
  // receiving in error correction
  enum class TAfter : std::uint8_t { None, Data, Commands, Dcn, Dis };
  void RespondEcm(std::uint8_t code, std::vector<std::uint8_t> info, TAfter after);
  bool EcmSentResponse();
  void AskDataFrame();
  void ReceiveDataFrame(const TFrame& frame);
  void EndOfData();
  void ReceiveEcmCommand(const TFrame& command);

  TSessionOptions Options_;
  TState State_;
  std::vector<TAction> Out_;
  std::deque<TAction> Pending_;
  std::vector<TFrame> Group_;
  std::string RemoteId_;
  std::optional<TCapabilities> Remote_;
  std::optional<TSettings> Settings_;
  std::int32_t HangupCode_ = 0;
  std::int32_t DisconnectCode_ = 0;
  std::uint32_t Pages_ = 0;
  std::uint8_t Timers_ = 0;  // a bit per running timer

  // sending
  std::vector<TRate> Fallback_;
  std::size_t RateIndex_ = 0;
  std::int32_t DcsTries_ = 0;
  std::int32_t DisSeen_ = 0;  // DIS frames heard in one phase B
  std::int32_t PostPageTries_ = 0;
  std::int32_t PageResends_ = 0;
  std::uint32_t Page_ = 0;
  std::optional<TEcmPage> EcmPage_;
  std::size_t Block_ = 0;
  TFrameSet Resend_;           // the frames the far end asked for again
  std::int32_t Pprs_ = 0;      // PPRs heard for the block
  bool LongTraining_ = false;  // the next data follows a change of rate
  bool PageLost_ = false;      // a block of the page was given up with EOR
  TState EcmSending_ = TState::SendingPps;
  TFrame EcmCommand_;  // the command repeated when its answer does not come

  // receiving
  bool PageWaiting_ = false;  // a page came and its post-page command is not answered yet
  bool PageGood_ = false;
  std::uint8_t LastCommand_ = 0;
  std::uint8_t LastResponse_ = 0;
  std::vector<std::uint8_t> LastInfo_;  // the field of the last response (a PPR's frames)
  TAfter After_ = TAfter::None;         // where the last error correction response leads
  TEcmBlock Frames_;                    // the block's frames as they came
  std::string EcmData_;                 // the page's confirmed blocks
  bool EcmLost_ = false;                // a block of the page was given up
  std::optional<std::pair<std::uint8_t, std::uint8_t>> BlockDone_;  // page and block confirmed
  // The block being taken in (page and block) and how many frames it has.
  std::pair<std::pair<std::uint8_t, std::uint8_t>, std::size_t> BlockSize_{};
  bool ReceiveLong_ = false;
};

}  // namespace zqv::t30
