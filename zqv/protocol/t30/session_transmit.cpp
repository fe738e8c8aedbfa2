// The sending side of a session: DIS read, DCS and the training check, pages and their
// post-page commands.
#include <algorithm>
#include <utility>

#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"
#include "zqv/protocol/t30/station_id.h"
#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {
namespace {

// The quiet a station keeps between a signal it hears and the one it sends.
constexpr std::int32_t TurnaroundMs = 75;
// A DCS is sent this often without an answer, and a DIS heard in place of an answer this often,
// before the session gives up.
constexpr std::int32_t CommandTries = 3;

const TFrame* Find(const std::vector<TFrame>& group, std::uint8_t kind) {
  const auto found = std::find_if(group.begin(), group.end(),
                                  [kind](const TFrame& frame) { return frame.Kind() == kind; });
  return found == group.end() ? nullptr : &*found;
}

}  // namespace

void TSession::TransmitGroup() {
  const std::vector<TFrame> group = std::exchange(Group_, {});
  if (const TFrame* csi = Find(group, fcf::CSI)) RemoteId_ = DecodeStationId(csi->Info);
  const std::uint8_t kind = group.back().Kind();
  const TFrame* dis = Find(group, fcf::DIS);

  if (State_ == TState::AwaitDis) {
    if (dis) {
      StopTimer(TTimer::T1);
      DisSeen_ = 1;
      Remote_ = DecodeCapabilities(dis->Info);
      Fallback_ = FallbackOrder(Options_.Rates, Remote_->Rates);
      if (!Remote_->CanReceive || Fallback_.empty() || Options_.Width > Remote_->Width) {
        Disconnect(hangup::RemoteCannotReceive);
        return;
      }
      SendDcs();
    } else if (kind == fcf::DCN) {
      End(hangup::TransmitPhaseB);
    } else {
      Listen();
    }
    return;
  }

  StopTimer(TTimer::T4);
  if (State_ == TState::AwaitCfr) {
    if (kind == fcf::CFR) {
      DcsTries_ = 0;
      SendPage();
    } else if (kind == fcf::FTT) {
      DcsTries_ = 0;
      if (++RateIndex_ >= Fallback_.size())
        Disconnect(hangup::TrainingFailed);
      else
        SendDcs();
    } else if (dis) {
      // The far end did not take the DCS and starts again.
      if (++DisSeen_ >= CommandTries) {
        Disconnect(hangup::DcsNotRecognized);
        return;
      }
      DcsTries_ = 0;
      SendDcs();
    } else if (kind == fcf::CRP) {
      SendDcs();
    } else if (kind == fcf::DCN) {
      End(hangup::TransmitPhaseB);
    } else {
      Disconnect(hangup::InvalidResponseB);
    }
    return;
  }

  if (State_ != TState::AwaitMcf) {
    EcmResponse(group.back());
    return;
  }
  const bool last = Page_ + 1 >= Options_.Pages;
  if (kind == fcf::MCF || kind == fcf::RTP) {
    ++Pages_;
    PageResends_ = 0;
    if (last) {
      Disconnect(hangup::Normal);
      return;
    }
    ++Page_;
    // RTP: the page is good, but the far end wants a new training before the next.
    if (kind == fcf::RTP)
      SendDcs();
    else
      SendPage();
  } else if (kind == fcf::RTN) {
    // The page was not good enough: train again, a rate lower where there is one, and resend it.
    if (++PageResends_ > Options_.PageRetries) {
      Disconnect(hangup::TransmitPhaseD);
      return;
    }
    if (RateIndex_ + 1 < Fallback_.size()) ++RateIndex_;
    SendDcs();
  } else if (kind == fcf::PIP || kind == fcf::PIN) {
    Disconnect(hangup::Interrupted);
  } else if (kind == fcf::CRP) {
    SendPostPage();
  } else if (kind == fcf::DCN) {
    End(PostPageInvalid());
  } else {
    Disconnect(PostPageInvalid());
  }
}

void TSession::TransmitTimer(TTimer timer) {
  if (State_ == TState::AwaitDis && timer == TTimer::T1) {
    End(hangup::NoAnswer);
  } else if (State_ == TState::AwaitCfr && timer == TTimer::T4) {
    if (DcsTries_ >= CommandTries)
      Disconnect(hangup::DcsUnanswered);
    else
      SendDcs();
  } else if (State_ == TState::AwaitMcf && timer == TTimer::T4) {
    if (PostPageTries_ >= CommandTries)
      Disconnect(PostPageUnanswered());
    else
      SendPostPage();
  } else {
    EcmTimer(timer);
  }
}

void TSession::TransmitSent() {
  switch (State_) {
    case TState::SendingDcs:
      State_ = TState::AwaitCfr;
      StartTimer(TTimer::T4);
      Listen();
      break;
    case TState::SendingPage:
      PostPageTries_ = 0;
      SendPostPage();
      break;
    case TState::SendingPostPage:
      State_ = TState::AwaitMcf;
      StartTimer(TTimer::T4);
      Listen();
      break;
    default:
      EcmSent();
      break;
  }
}

TSettings TSession::Choose() const {
  TSettings settings;
  settings.Rate = Fallback_[RateIndex_];
  settings.Fine = Options_.Fine && Remote_->Fine;
  settings.TwoDimensional = Options_.TwoDimensional && Remote_->TwoDimensional;
  settings.Width = Options_.Width;
  settings.Length = std::min(Options_.Length, Remote_->Length);
  settings.ScanTimeMs = settings.Fine ? Remote_->ScanTime.FineMs : Remote_->ScanTime.NormalMs;
  settings.Ecm = Options_.Ecm && Remote_->Ecm;
  if (settings.Ecm) {
    // Frames carry no fill: the receiver takes its lines from a buffer.
    settings.ScanTimeMs = 0;
    settings.Frames64 = Remote_->Frames64;
  }
  return settings;
}

void TSession::SendDcs() {
  Settings_ = Choose();
  ++DcsTries_;
  State_ = TState::SendingDcs;
  std::vector<TFrame> frames;
  if (!Options_.LocalId.empty())
    frames.push_back(Own(fcf::TSI, EncodeStationId(Options_.LocalId), false));
  frames.push_back(Own(fcf::DCS, EncodeSettings(*Settings_)));
  Issue({TSendFrames{std::move(frames)}, TSendSilence{TurnaroundMs},
         TSendTraining{Settings_->Rate, TrainingOctets(Settings_->Rate)}});
}

void TSession::SendPage() {
  State_ = TState::SendingPage;
  Issue({TAwaitSilence{TurnaroundMs}, TSendPage{*Settings_, Page_}});
}

void TSession::SendPostPage() {
  State_ = TState::SendingPostPage;
  // The first time follows the page's own carrier; a repeat follows a quiet line.
  std::vector<TAction> commands;
  if (PostPageTries_++ == 0) commands.push_back(TSendSilence{TurnaroundMs});
  commands.push_back(TSendFrames{{Own(PostPageCommand())}});
  Issue(std::move(commands));
}

std::uint8_t TSession::PostPageCommand() const {
  return Page_ + 1 >= Options_.Pages ? fcf::EOP : fcf::MPS;
}

std::int32_t TSession::PostPageUnanswered() const {
  return PostPageCommand() == fcf::EOP ? hangup::EopUnanswered : hangup::MpsUnanswered;
}

std::int32_t TSession::PostPageInvalid() const {
  return PostPageCommand() == fcf::EOP ? hangup::EopInvalidResponse : hangup::MpsInvalidResponse;
}

}  // namespace zqv::t30
