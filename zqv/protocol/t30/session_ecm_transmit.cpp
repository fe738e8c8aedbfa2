// The sending side in error correction: a page's blocks in frames, PPS after each, the frames
// the receiver asks for again, and after four requests for one block a lower rate (CTC) or the
// block given up (EOR).
#include <utility>

#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"

namespace zqv::t30 {
namespace {

constexpr std::int32_t TurnaroundMs = 75;
constexpr std::int32_t CommandTries = 3;
// Requests for one block's frames before the sender changes course.
constexpr std::int32_t RequestsPerBlock = 4;

constexpr std::size_t FrameSize(bool frames64) {
  return frames64 ? 64 : 256;
}

}  // namespace

void TSession::TakePage(std::string data) {
  EcmPage_.emplace(std::move(data), FrameSize(Settings_->Frames64));
  Block_ = 0;
  Pprs_ = 0;
  PageLost_ = false;
  // The quiet after the far end's answer was kept before the page was asked for.
  SendBlock(EcmPage_->All(Block_), false);
}

void TSession::SendBlock(const TFrameSet& frames, bool quiet) {
  State_ = TState::SendingBlock;
  std::vector<TAction> commands;
  if (quiet) commands.push_back(TAwaitSilence{TurnaroundMs});
  commands.push_back(TSendDataFrames{Settings_->Rate, std::exchange(LongTraining_, false),
                                     EcmPage_->BlockFrames(Block_, frames)});
  Issue(std::move(commands));
}

TPartialPage TSession::Partial() const {
  TPartialPage pps;
  // Only the page's last block names the post-message command; the others are PPS-NULL.
  if (Block_ + 1 >= EcmPage_->Blocks()) pps.Command = Own(PostPageCommand()).Fcf;
  pps.Page = static_cast<std::uint8_t>(Page_ & 0xFF);
  pps.Block = static_cast<std::uint8_t>(Block_ & 0xFF);
  pps.Frames = EcmPage_->Frames(Block_);
  return pps;
}

void TSession::SendEcmCommand(TState sending, TFrame frame, bool afterData) {
  State_ = sending;
  EcmSending_ = sending;
  EcmCommand_ = frame;
  PostPageTries_ = 1;
  std::vector<TAction> commands;
  if (afterData) commands.push_back(TSendSilence{TurnaroundMs});
  commands.push_back(TSendFrames{{std::move(frame)}});
  Issue(std::move(commands));
}

void TSession::RepeatEcmCommand() {
  ++PostPageTries_;
  State_ = EcmSending_;
  Issue({TSendFrames{{EcmCommand_}}});
}

void TSession::EcmSent() {
  switch (State_) {
    case TState::SendingBlock:
      SendEcmCommand(TState::SendingPps, Own(fcf::PPS, EncodePartialPage(Partial())), true);
      break;
    case TState::SendingPps:
    case TState::SendingCtc:
    case TState::SendingEor:
      State_ = State_ == TState::SendingPps   ? TState::AwaitPpsResponse
               : State_ == TState::SendingCtc ? TState::AwaitCtr
                                              : TState::AwaitErr;
      StartTimer(TTimer::T4);
      Listen();
      break;
    default:
      break;
  }
}

void TSession::EcmResponse(const TFrame& response) {
  const std::uint8_t kind = response.Kind();
  if (kind == fcf::CRP) {
    RepeatEcmCommand();
    return;
  }
  if (kind == fcf::DCN) {
    End(PostPageInvalid());
    return;
  }
  if (kind == fcf::PIP || kind == fcf::PIN) {
    Disconnect(hangup::Interrupted);
    return;
  }
  if (State_ == TState::AwaitCtr) {
    if (kind != fcf::CTR) {
      Disconnect(hangup::TransmitPhaseD);
      return;
    }
    Pprs_ = 0;
    LongTraining_ = true;
    SendBlock(Resend_, true);
    return;
  }
  if (State_ == TState::AwaitErr) {
    if (kind != fcf::ERR) {
      Disconnect(hangup::TransmitPhaseD);
      return;
    }
    BlockDone(false);
    return;
  }
  // AwaitPpsResponse
  if (kind == fcf::RNR) {
    // The receiver is busy: ask again until it is ready, for as long as T5 allows.
    if (!Running(TTimer::T5)) StartTimer(TTimer::T5);
    SendEcmCommand(TState::SendingPps, Own(fcf::RR), false);
    return;
  }
  StopTimer(TTimer::T5);
  if (kind == fcf::MCF) {
    BlockDone(true);
    return;
  }
  if (kind != fcf::PPR) {
    Disconnect(PostPageInvalid());
    return;
  }
  Resend_ = DecodeFrameSet(response.Info) & EcmPage_->All(Block_);
  if (Resend_.none()) {
    // A request for no frame leaves nothing to send again.
    BlockDone(true);
    return;
  }
  if (++Pprs_ < RequestsPerBlock) {
    SendBlock(Resend_, true);
  } else if (RateIndex_ + 1 < Fallback_.size()) {
    // The line does not carry this rate: go on at the next lower one.
    Settings_->Rate = Fallback_[++RateIndex_];
    std::vector<std::uint8_t> field = EncodeSettings(*Settings_);
    field.resize(2);
    SendEcmCommand(TState::SendingCtc, Own(fcf::CTC, std::move(field)), false);
  } else {
    SendEcmCommand(TState::SendingEor, Own(fcf::EOR, {Partial().Command}), false);
  }
}

void TSession::BlockDone(bool confirmed) {
  if (!confirmed) PageLost_ = true;
  Pprs_ = 0;
  if (Block_ + 1 < EcmPage_->Blocks()) {
    ++Block_;
    SendBlock(EcmPage_->All(Block_), true);
    return;
  }
  if (!PageLost_) ++Pages_;
  if (Page_ + 1 >= Options_.Pages) {
    Disconnect(Pages_ >= Options_.Pages ? hangup::Normal : hangup::TransmitPhaseD);
    return;
  }
  ++Page_;
  SendPage();
}

void TSession::EcmTimer(TTimer timer) {
  if (timer == TTimer::T5) {
    Disconnect(hangup::TransmitPhaseD);
    return;
  }
  const bool awaiting = State_ == TState::AwaitPpsResponse || State_ == TState::AwaitCtr ||
                        State_ == TState::AwaitErr;
  if (!awaiting || timer != TTimer::T4) return;
  if (PostPageTries_ >= CommandTries)
    Disconnect(PostPageUnanswered());
  else
    RepeatEcmCommand();
}

}  // namespace zqv::t30
