// A sending and a receiving session joined by a half-duplex line of our own: what one sends, the
// other hears if it listens for that kind of signal; timers run out on a simulated clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session_driver.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"

namespace zqv::t30 {
namespace {

using namespace testing;

struct TFaults {
  std::int32_t SpoiledTrainings = 0;  // the first checks arrive as noise
  std::int32_t BadPages = 0;          // the first pages decode badly
  std::int32_t LostMcf = 0;           // the first MCF frames never arrive
};

class TLine {
 public:
  TLine(TSessionOptions sender, TSessionOptions receiver, TFaults faults)
      : Faults_(faults),
        Sides_{TSide(TSession(std::move(sender))), TSide(TSession(std::move(receiver)))} {}

  void Run() {
    for (TSide& side : Sides_) Take(side, side.Session.Start());
    for (int step = 0;
         step < 10000 && !Stuck_ && !(Sides_[0].Session.Done() && Sides_[1].Session.Done());
         ++step) {
      if (!Exchange()) Tick();
    }
  }

  TSession& Sender() { return Sides_[0].Session; }
  TSession& Receiver() { return Sides_[1].Session; }
  std::int32_t Kept() const { return Kept_; }

 private:
  struct TSide {
    explicit TSide(TSession session) : Session(std::move(session)) {}
    TSession Session;
    std::optional<TAction> Open;
    std::array<std::optional<std::int64_t>, 5> Deadlines{};
  };

  void Take(TSide& side, const std::vector<TAction>& actions) {
    side.Open.reset();
    for (const TAction& action : actions) {
      if (const auto* start = std::get_if<TStartTimer>(&action))
        side.Deadlines[static_cast<int>(start->Timer)] = Now_ + start->Milliseconds;
      else if (const auto* stop = std::get_if<TStopTimer>(&action))
        side.Deadlines[static_cast<int>(stop->Timer)].reset();
      else if (std::holds_alternative<TKeepPage>(action))
        ++Kept_;
      else if (std::holds_alternative<THangUp>(action))
        side.Deadlines = {};
      else
        side.Open = action;
    }
  }

  static bool Sending(const TAction& action) {
    return std::holds_alternative<TSendFrames>(action) ||
           std::holds_alternative<TSendTraining>(action) ||
           std::holds_alternative<TSendPage>(action);
  }

  // One signal crosses the line, or a silence ends; false when both sides only listen.
  bool Exchange() {
    for (int i = 0; i < 2; ++i) {
      TSide& side = Sides_[i];
      if (!side.Open) continue;
      if (std::holds_alternative<TSendSilence>(*side.Open) ||
          std::holds_alternative<TAwaitSilence>(*side.Open)) {
        Now_ += 75;
        Take(side, side.Session.Handle(TCommandDone{}));
        return true;
      }
    }
    for (int i = 0; i < 2; ++i) {
      TSide& from = Sides_[i];
      TSide& to = Sides_[1 - i];
      if (!from.Open || !Sending(*from.Open)) continue;
      const TAction sent = *from.Open;
      Deliver(sent, to);
      Take(from, from.Session.Handle(TCommandDone{}));
      return true;
    }
    return false;
  }

  void Deliver(const TAction& sent, TSide& to) {
    if (const auto* frames = std::get_if<TSendFrames>(&sent)) {
      Now_ += 1000;
      if (frames->Frames.back().Kind() == fcf::MCF && Faults_.LostMcf > 0) {
        --Faults_.LostMcf;
        return;
      }
      if (to.Open && !std::holds_alternative<TReceiveFrame>(*to.Open) &&
          !std::holds_alternative<TSendFrames>(*to.Open) && !Sending(*to.Open))
        Take(to, to.Session.Handle(TCommandDone{TResult::CarrierMismatch}));
      for (const TFrame& frame : frames->Frames) {
        if (!to.Open || !std::holds_alternative<TReceiveFrame>(*to.Open)) return;
        Take(to, to.Session.Handle(TFrameReceived{frame}));
      }
    } else if (const auto* training = std::get_if<TSendTraining>(&sent)) {
      Now_ += 1500;
      if (!to.Open || !std::holds_alternative<TReceiveTraining>(*to.Open)) return;
      std::vector<std::uint8_t> octets(training->Octets, 0);
      if (Faults_.SpoiledTrainings > 0) {
        --Faults_.SpoiledTrainings;
        for (std::size_t i = 0; i < octets.size(); i += 100) octets[i] = 0xFF;
      }
      Take(to, to.Session.Handle(TTrainingReceived{std::move(octets)}));
    } else if (std::holds_alternative<TSendPage>(sent)) {
      Now_ += 5000;
      if (!to.Open || !std::holds_alternative<TReceivePage>(*to.Open)) return;
      const bool good = Faults_.BadPages <= 0;
      --Faults_.BadPages;
      Take(to, to.Session.Handle(TPageDataDone{good}));
    }
  }

  // Nothing crosses: the earliest timer of either side runs out, ending its open receive.
  void Tick() {
    std::optional<std::pair<int, int>> earliest;
    for (int i = 0; i < 2; ++i)
      for (int t = 0; t < 5; ++t)
        if (Sides_[i].Deadlines[t] &&
            (!earliest ||
             *Sides_[i].Deadlines[t] < *Sides_[earliest->first].Deadlines[earliest->second]))
          earliest = std::pair{i, t};
    if (!earliest) {
      ADD_FAILURE() << "both sides wait with no timer running";
      Stuck_ = true;
      return;
    }
    TSide& side = Sides_[earliest->first];
    Now_ = *side.Deadlines[earliest->second];
    side.Deadlines[earliest->second].reset();
    Take(side, side.Session.Handle(TTimerExpired{static_cast<TTimer>(earliest->second)}));
  }

  TFaults Faults_;
  std::array<TSide, 2> Sides_;
  std::int64_t Now_ = 0;
  std::int32_t Kept_ = 0;
  bool Stuck_ = false;
};

TSessionOptions SendOptions(std::uint32_t pages) {
  TSessionOptions options;
  options.Role = TRole::Transmit;
  options.LocalId = "+1 555 0100";
  options.Rates = AllRates();
  options.Pages = pages;
  return options;
}

TSessionOptions ReceiveOptions() {
  TSessionOptions options;
  options.Role = TRole::Receive;
  options.LocalId = "+1 555 0199";
  options.Rates = {TRate::V29_9600, TRate::V29_7200, TRate::V27ter4800, TRate::V27ter2400};
  return options;
}

TEST(T30BackToBack, EveryPageArrivesOnceWhateverTheLineDoes) {
  struct TCase {
    std::string Name;
    TFaults Faults;
    std::uint32_t Pages;
    TRate LastRate;
  };
  const TCase cases[] = {
      {"clean", {}, 3, TRate::V29_9600},
      {"first training spoiled", {.SpoiledTrainings = 1}, 2, TRate::V29_7200},
      {"two trainings spoiled", {.SpoiledTrainings = 2}, 2, TRate::V27ter4800},
      {"first page bad", {.BadPages = 1}, 2, TRate::V29_7200},
      {"an MCF lost", {.LostMcf = 1}, 3, TRate::V29_9600},
      {"everything at once",
       {.SpoiledTrainings = 1, .BadPages = 1, .LostMcf = 2},
       3,
       TRate::V27ter4800},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLine line(SendOptions(c.Pages), ReceiveOptions(), c.Faults);
    line.Run();
    ASSERT_TRUE(line.Sender().Done());
    ASSERT_TRUE(line.Receiver().Done());
    EXPECT_EQ(line.Sender().HangupCode(), hangup::Normal);
    EXPECT_EQ(line.Receiver().HangupCode(), hangup::Normal);
    EXPECT_EQ(line.Sender().Pages(), c.Pages);
    EXPECT_EQ(line.Receiver().Pages(), c.Pages);
    EXPECT_EQ(line.Kept(), static_cast<std::int32_t>(c.Pages));
    EXPECT_EQ(line.Sender().RemoteId(), "+1 555 0199");
    EXPECT_EQ(line.Receiver().RemoteId(), "+1 555 0100");
    ASSERT_TRUE(line.Receiver().Settings());
    EXPECT_EQ(line.Receiver().Settings()->Rate, c.LastRate);
    EXPECT_EQ(line.Sender().Settings(), line.Receiver().Settings());
  }
}

TEST(T30BackToBack, AReceiverThatNeverTrainsEndsBothSides) {
  TLine line(SendOptions(1), ReceiveOptions(), {.SpoiledTrainings = 100});
  line.Run();
  ASSERT_TRUE(line.Sender().Done());
  ASSERT_TRUE(line.Receiver().Done());
  EXPECT_EQ(line.Sender().HangupCode(), hangup::TrainingFailed);
  EXPECT_NE(line.Receiver().HangupCode(), hangup::Normal);
  EXPECT_EQ(line.Kept(), 0);
}

}  // namespace
}  // namespace zqv::t30
