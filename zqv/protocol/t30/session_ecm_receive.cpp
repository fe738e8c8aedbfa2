// The receiving side in error correction: a block's frames taken in at the message rate, PPS
// answered with MCF or with PPR naming the frames that did not come, CTC, EOR and RR answered.
#include <algorithm>
#include <utility>

#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"

namespace zqv::t30 {
namespace {

constexpr std::int32_t TurnaroundMs = 75;

// The post-message command a PPS or EOR names (its X bit cleared), 0 for none.
std::uint8_t NamedCommand(std::uint8_t octet) {
  const auto kind = static_cast<std::uint8_t>(octet & ~fcf::XBit);
  switch (kind) {
    case fcf::MPS:
    case fcf::PRI_MPS:
      return fcf::MPS;
    case fcf::EOP:
    case fcf::PRI_EOP:
      return fcf::EOP;
    case fcf::EOM:
    case fcf::PRI_EOM:
      return fcf::EOM;
    default:
      return 0;
  }
}

}  // namespace

void TSession::RespondEcm(std::uint8_t code, std::vector<std::uint8_t> info, TAfter after) {
  LastResponse_ = code;
  LastInfo_ = info;
  After_ = after;
  State_ = TState::SendingResponse;
  Issue({TAwaitSilence{TurnaroundMs}, TSendFrames{{Own(code, std::move(info))}}});
}

bool TSession::EcmSentResponse() {
  const TAfter after = std::exchange(After_, TAfter::None);
  switch (after) {
    case TAfter::None:
      return false;
    case TAfter::Data:
      State_ = TState::AwaitEcmData;
      StartTimer(TTimer::T2);
      AskDataFrame();
      break;
    case TAfter::Commands:
      State_ = TState::AwaitCommand;
      StartTimer(TTimer::T2);
      Listen();
      break;
    case TAfter::Dcn:
      State_ = TState::AwaitDcn;
      StartTimer(TTimer::T2);
      Listen();
      break;
    case TAfter::Dis:
      LastCommand_ = 0;
      LastResponse_ = 0;
      BlockDone_.reset();
      StartTimer(TTimer::T1);
      SendDis();
      break;
  }
  // An RR repeats this answer, and it leads where it led.
  After_ = after;
  return true;
}

void TSession::AskDataFrame() {
  Out_.push_back(TReceiveDataFrame{Settings_->Rate, ReceiveLong_});
}

void TSession::ReceiveDataFrame(const TFrame& frame) {
  const std::uint8_t kind = frame.Kind();
  if (kind == fcf::RCP) {
    EndOfData();
    return;
  }
  if (kind == fcf::FCD) {
    if (Frames_.Take(frame)) ReceiveLong_ = false;
    AskDataFrame();
    return;
  }
  // A command where data was due (the modem passed it on at the message rate): read it as one.
  State_ = TState::AwaitCommand;
  if (Gather(frame))
    ReceiveGroup();
  else
    Listen();
}

void TSession::EndOfData() {
  StopTimer(TTimer::T2);
  State_ = TState::AwaitCommand;
  StartTimer(TTimer::T2);
  Listen();
}

void TSession::ReceiveEcmCommand(const TFrame& command) {
  StopTimer(TTimer::T2);
  const std::uint8_t kind = command.Kind();
  const auto after = [](std::uint8_t named) {
    return named == fcf::EOP ? TAfter::Dcn : named == fcf::EOM ? TAfter::Dis : TAfter::Data;
  };
  if (kind == fcf::RR) {
    if (LastResponse_ == 0) {
      Listen();
      return;
    }
    RespondEcm(LastResponse_, LastInfo_, After_);
    return;
  }
  if (kind == fcf::CTC) {
    // Go on at the rate the field names, with the long training first.
    Settings_->Rate = DecodeSettings(command.Info).Rate;
    ReceiveLong_ = true;
    RespondEcm(fcf::CTR, {}, TAfter::Data);
    return;
  }
  if (kind == fcf::EOR) {
    const std::uint8_t named = command.Info.empty() ? 0 : NamedCommand(command.Info[0]);
    // The block is given up: its frames go, and so does the page it belongs to.
    Frames_.Clear();
    EcmLost_ = true;
    if (named != 0) {
      EcmData_.clear();
      EcmLost_ = false;
      LastCommand_ = named;
    }
    RespondEcm(fcf::ERR, {}, after(named));
    return;
  }
  // PPS
  const auto pps = DecodePartialPage(command.Info);
  if (!pps) {
    StartTimer(TTimer::T2);
    Listen();
    return;
  }
  const std::uint8_t named = NamedCommand(pps->Command);
  const std::pair<std::uint8_t, std::uint8_t> block{pps->Page, pps->Block};
  if (BlockDone_ == block) {
    // Our MCF was lost and the sender asks again: the same answer, the block taken once.
    RespondEcm(fcf::MCF, {}, after(named));
    return;
  }
  if (State_ == TState::AwaitDcn) {
    StartTimer(TTimer::T2);
    Listen();
    return;
  }
  // After frames were sent again, a sender may count only those: the block is as long as the
  // longest count given for it.
  if (BlockSize_.first != block) BlockSize_ = {block, 0};
  BlockSize_.second = std::max(BlockSize_.second, pps->Frames);
  const std::size_t frames = BlockSize_.second;
  const TFrameSet missing = Frames_.Missing(frames);
  if (missing.any()) {
    RespondEcm(fcf::PPR, EncodeFrameSet(missing), TAfter::Data);
    return;
  }
  EcmData_ += Frames_.Data(frames);
  Frames_.Clear();
  BlockDone_ = block;
  if (named != 0) {
    if (!EcmLost_) {
      ++Pages_;
      Out_.push_back(TKeepPage{std::exchange(EcmData_, {})});
    }
    EcmData_.clear();
    EcmLost_ = false;
    LastCommand_ = named;
  }
  RespondEcm(fcf::MCF, {}, after(named));
}

}  // namespace zqv::t30
