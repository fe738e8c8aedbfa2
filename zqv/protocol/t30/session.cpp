#include "zqv/protocol/t30/session.h"

#include <utility>

#include "zqv/protocol/t30/hangup_codes.h"

namespace zqv::t30 {
namespace {

template <class... Ts>
struct TOverloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

std::uint8_t TimerBit(TTimer timer) {
  return static_cast<std::uint8_t>(1u << static_cast<int>(timer));
}

}  // namespace

TSession::TSession(TSessionOptions options)
    : Options_(std::move(options)),
      State_(Options_.Role == TRole::Transmit ? TState::AwaitDis : TState::SendingDis) {}

std::vector<TAction> TSession::Start() {
  Out_.clear();
  StartTimer(TTimer::T1);
  if (Options_.Role == TRole::Transmit)
    Listen();
  else
    SendDis();
  return std::exchange(Out_, {});
}

std::vector<TAction> TSession::Handle(const TEvent& event) {
  Out_.clear();
  if (State_ == TState::Done) return {};
  const bool transmit = Options_.Role == TRole::Transmit;
  std::visit(TOverloaded{
                 [&](const TFrameReceived& received) {
                   if (State_ == TState::AwaitEcmData) {
                     ReceiveDataFrame(received.Frame);
                     return;
                   }
                   if (!Listening()) return;
                   if (!Gather(received.Frame))
                     Listen();
                   else if (transmit)
                     TransmitGroup();
                   else
                     ReceiveGroup();
                 },
                 [&](const TFrameBad&) {
                   if (State_ == TState::AwaitEcmData) {
                     AskDataFrame();
                     return;
                   }
                   if (!Listening()) return;
                   Group_.clear();
                   Listen();
                 },
                 [&](const TCommandDone& done) {
                   if (done.Result == TResult::Error) {
                     // Nothing more can go through a modem that refuses its commands.
                     End(State_ == TState::Disconnecting ? DisconnectCode_ : hangup::ModemError);
                     return;
                   }
                   if (Listening()) {
                     Listen();
                   } else if (State_ == TState::AwaitEcmData) {
                     // The data's carrier is gone, or the commands have begun.
                     EndOfData();
                   } else if (State_ == TState::AwaitTraining) {
                     if (done.Result == TResult::CarrierMismatch) {
                       // Frames in place of the check: the sender repeats its DCS.
                       State_ = TState::AwaitCommand;
                       StartTimer(TTimer::T2);
                       Listen();
                     } else {
                       ReceiveTraining({});
                     }
                   } else if (State_ == TState::AwaitPage) {
                     if (done.Result == TResult::CarrierMismatch) {
                       State_ = TState::AwaitCommand;
                       Listen();
                     } else {
                       Out_.push_back(TReceivePage{*Settings_});
                     }
                   } else if (done.Result == TResult::Ok) {
                     Next();
                   } else {
                     End(State_ == TState::Disconnecting ? DisconnectCode_ : hangup::ModemError);
                   }
                 },
                 [&](const TTimerExpired& expired) {
                   if (!Running(expired.Timer)) return;
                   Timers_ &= static_cast<std::uint8_t>(~TimerBit(expired.Timer));
                   if (transmit)
                     TransmitTimer(expired.Timer);
                   else
                     ReceiveTimer(expired.Timer);
                 },
                 [&](const TTrainingReceived& training) {
                   if (State_ == TState::AwaitTraining) ReceiveTraining(training.Octets);
                 },
                 [&](const TPageDataDone& data) {
                   if (State_ == TState::AwaitPage) ReceiveData(data.Good);
                 },
                 [&](const TPageTaken& taken) {
                   if (State_ == TState::SendingPage && Settings_ && Settings_->Ecm)
                     TakePage(taken.Data);
                 },
             },
             event);
  return std::exchange(Out_, {});
}

bool TSession::Listening() const {
  return State_ == TState::AwaitDis || State_ == TState::AwaitCfr || State_ == TState::AwaitMcf ||
         State_ == TState::AwaitPpsResponse || State_ == TState::AwaitCtr ||
         State_ == TState::AwaitErr || State_ == TState::AwaitCommand || State_ == TState::AwaitDcn;
}

void TSession::Issue(std::vector<TAction> commands) {
  Pending_.assign(commands.begin(), commands.end());
  Next();
}

void TSession::Next() {
  if (Pending_.empty()) {
    Sent();
    return;
  }
  Out_.push_back(std::move(Pending_.front()));
  Pending_.pop_front();
}

void TSession::Sent() {
  if (State_ == TState::Disconnecting)
    End(DisconnectCode_);
  else if (Options_.Role == TRole::Transmit)
    TransmitSent();
  else
    ReceiveSent();
}

void TSession::Disconnect(std::int32_t code) {
  for (const TTimer timer : {TTimer::T1, TTimer::T2, TTimer::T3, TTimer::T4, TTimer::T5})
    StopTimer(timer);
  DisconnectCode_ = code;
  State_ = TState::Disconnecting;
  Issue({TSendFrames{{Own(fcf::DCN)}}});
}

void TSession::End(std::int32_t code) {
  for (const TTimer timer : {TTimer::T1, TTimer::T2, TTimer::T3, TTimer::T4, TTimer::T5})
    StopTimer(timer);
  Pending_.clear();
  HangupCode_ = code;
  State_ = TState::Done;
  Out_.push_back(THangUp{code});
}

void TSession::Listen() {
  Out_.push_back(TReceiveFrame{});
}

void TSession::StartTimer(TTimer timer) {
  Timers_ |= TimerBit(timer);
  Out_.push_back(TStartTimer{timer, TimerMilliseconds(timer)});
}

void TSession::StopTimer(TTimer timer) {
  if (!Running(timer)) return;
  Timers_ &= static_cast<std::uint8_t>(~TimerBit(timer));
  Out_.push_back(TStopTimer{timer});
}

bool TSession::Running(TTimer timer) const {
  return (Timers_ & TimerBit(timer)) != 0;
}

TFrame TSession::Own(std::uint8_t code, std::vector<std::uint8_t> info, bool final) const {
  // The station that answers a DIS marks its frames with the X bit; the one that sent it does not.
  const bool x = Options_.Role == TRole::Transmit;
  return TFrame{static_cast<std::uint8_t>(code | (x ? fcf::XBit : 0)), std::move(info), final};
}

bool TSession::Gather(const TFrame& frame) {
  Group_.push_back(frame);
  return frame.Final;
}

}  // namespace zqv::t30
