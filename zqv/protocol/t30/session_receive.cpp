// The receiving side of a session: CSI and DIS sent, DCS and the training check read, pages
// taken in and answered.
#include <algorithm>
#include <utility>

#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"
#include "zqv/protocol/t30/station_id.h"
#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {
namespace {

constexpr std::int32_t TurnaroundMs = 75;

// A post-page command, the procedure-interrupt forms read as the plain ones.
std::uint8_t PostPageKind(std::uint8_t kind) {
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

void TSession::SendDis() {
  State_ = TState::SendingDis;
  TCapabilities ours;
  ours.Rates = Options_.Rates;
  ours.Fine = Options_.Fine;
  ours.TwoDimensional = Options_.TwoDimensional;
  ours.Width = Options_.Width;
  ours.Length = Options_.Length;
  ours.ScanTime = {0, 0};  // pages go to a file, not a printer
  ours.Ecm = Options_.Ecm;
  std::vector<TFrame> frames;
  if (!Options_.LocalId.empty())
    frames.push_back(Own(fcf::CSI, EncodeStationId(Options_.LocalId), false));
  frames.push_back(Own(fcf::DIS, EncodeCapabilities(ours)));
  Issue({TSendFrames{std::move(frames)}});
}

void TSession::ReceiveSent() {
  if (State_ == TState::SendingDis) {
    State_ = TState::AwaitCommand;
    StartTimer(TTimer::T4);
    Listen();
    return;
  }
  // SendingResponse
  if (EcmSentResponse()) return;
  if (LastResponse_ == fcf::CFR && Settings_->Ecm) {
    State_ = TState::AwaitEcmData;
    StartTimer(TTimer::T2);
    AskDataFrame();
  } else if (LastResponse_ == fcf::CFR || (LastResponse_ == fcf::MCF && LastCommand_ == fcf::MPS)) {
    State_ = TState::AwaitPage;
    StartTimer(TTimer::T2);
    Out_.push_back(TReceivePage{*Settings_});
  } else if (LastResponse_ == fcf::MCF && LastCommand_ == fcf::EOP) {
    State_ = TState::AwaitDcn;
    StartTimer(TTimer::T2);
    Listen();
  } else if (LastResponse_ == fcf::MCF && LastCommand_ == fcf::EOM) {
    // Back to the start: the sender reads a new DIS.
    LastCommand_ = 0;
    LastResponse_ = 0;
    StartTimer(TTimer::T1);
    SendDis();
  } else {
    // FTT or RTN: the sender trains again with a new DCS.
    State_ = TState::AwaitCommand;
    StartTimer(TTimer::T2);
    Listen();
  }
}

void TSession::ReceiveGroup() {
  const std::vector<TFrame> group = std::exchange(Group_, {});
  const auto tsi = std::find_if(group.begin(), group.end(),
                                [](const TFrame& frame) { return frame.Kind() == fcf::TSI; });
  if (tsi != group.end()) RemoteId_ = DecodeStationId(tsi->Info);
  const auto dcs = std::find_if(group.begin(), group.end(),
                                [](const TFrame& frame) { return frame.Kind() == fcf::DCS; });
  const std::uint8_t kind = group.back().Kind();
  const std::uint8_t postPage = PostPageKind(kind);

  if (kind == fcf::DCN) {
    // After the last page is answered a DCN is the end that was due.
    const bool finished = LastCommand_ == fcf::EOP && LastResponse_ == fcf::MCF && !PageWaiting_;
    End(finished ? hangup::Normal
                 : (Pages_ > 0 || PageWaiting_ ? hangup::ReceivePhaseD : hangup::ReceivePhaseB));
    return;
  }
  if (kind == fcf::PPS || kind == fcf::CTC || kind == fcf::EOR || kind == fcf::RR) {
    ReceiveEcmCommand(group.back());
    return;
  }
  if (State_ == TState::AwaitDcn && postPage != fcf::EOP) {
    Listen();
    return;
  }
  if (dcs != group.end()) {
    StopTimer(TTimer::T1);
    StopTimer(TTimer::T2);
    StopTimer(TTimer::T4);
    Settings_ = DecodeSettings(dcs->Info);
    if (std::find(Options_.Rates.begin(), Options_.Rates.end(), Settings_->Rate) ==
        Options_.Rates.end()) {
      Respond(fcf::FTT);
      return;
    }
    State_ = TState::AwaitTraining;
    Out_.push_back(TReceiveTraining{Settings_->Rate});
  } else if (postPage != 0) {
    StopTimer(TTimer::T2);
    AnswerPostPage(postPage);
  } else if (kind == fcf::CRP && LastResponse_ != 0) {
    StopTimer(TTimer::T2);
    Respond(LastResponse_);
  } else {
    Listen();
  }
}

void TSession::AnswerPostPage(std::uint8_t command) {
  std::uint8_t response = fcf::RTN;
  if (PageWaiting_) {
    PageWaiting_ = false;
    if (PageGood_) {
      response = fcf::MCF;
      ++Pages_;
      Out_.push_back(TKeepPage{});
    }
  } else if (command == LastCommand_ && (LastResponse_ == fcf::MCF || LastResponse_ == fcf::RTN)) {
    // Our answer was lost and the sender asks again: the same answer, the page kept once.
    response = LastResponse_;
  }
  LastCommand_ = command;
  Respond(response);
}

void TSession::Respond(std::uint8_t code) {
  LastResponse_ = code;
  LastInfo_.clear();
  After_ = TAfter::None;
  State_ = TState::SendingResponse;
  Issue({TAwaitSilence{TurnaroundMs}, TSendFrames{{Own(code)}}});
}

void TSession::ReceiveTraining(const std::vector<std::uint8_t>& octets) {
  Respond(TrainingPasses(octets, Settings_->Rate) ? fcf::CFR : fcf::FTT);
}

void TSession::ReceiveData(bool good) {
  StopTimer(TTimer::T2);
  PageWaiting_ = true;
  PageGood_ = good;
  State_ = TState::AwaitCommand;
  StartTimer(TTimer::T2);
  Listen();
}

void TSession::ReceiveTimer(TTimer timer) {
  if (State_ == TState::AwaitCommand) {
    if (timer == TTimer::T1)
      Disconnect(hangup::NoAnswer);
    else if (timer == TTimer::T4 && Running(TTimer::T1))
      SendDis();
    else if (timer == TTimer::T2)
      Disconnect(Pages_ > 0 || PageWaiting_ ? hangup::ReceivePhaseD : hangup::ReceivePhaseB);
  } else if ((State_ == TState::AwaitPage || State_ == TState::AwaitEcmData) &&
             timer == TTimer::T2) {
    Disconnect(hangup::PageNotReceived);
  } else if (State_ == TState::AwaitDcn && timer == TTimer::T2) {
    // Every page is in; a far end that leaves without DCN loses nothing.
    End(hangup::Normal);
  }
}

}  // namespace zqv::t30
