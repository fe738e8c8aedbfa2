// A sending and a receiving session joined by a half-duplex line of our own: what one sends, the
// other hears if it listens for that kind of signal; timers run out on a simulated clock.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Error correction data frames (counted from 1 as they cross) that arrive with a bad check.
  std::vector<std::int32_t> SpoiledFrames = {};
  bool SpoilEveryFrameAtFirstRate = false;  // the first rate carries no data frame intact
};

class TLine {
 public:
  TLine(TSessionOptions sender, TSessionOptions receiver, TFaults faults,
        std::vector<std::string> pages = {})
      : Faults_(std::move(faults)),
        Pages_(std::move(pages)),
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
  const std::vector<std::string>& KeptData() const { return KeptData_; }
  const std::vector<std::string>& Heard() const { return Heard_; }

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
      else if (const auto* keep = std::get_if<TKeepPage>(&action)) {
        ++Kept_;
        KeptData_.push_back(keep->Data);
      } else if (std::holds_alternative<THangUp>(action))
        side.Deadlines = {};
      else
        side.Open = action;
    }
  }

  static bool Sending(const TAction& action) {
    return std::holds_alternative<TSendFrames>(action) ||
           std::holds_alternative<TSendTraining>(action) ||
           std::holds_alternative<TSendPage>(action) ||
           std::holds_alternative<TSendDataFrames>(action);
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
      // Error correction: the page's data is handed over, to go out in frames.
      if (const auto* page = std::get_if<TSendPage>(&*side.Open); page && page->Settings.Ecm) {
        Take(side, side.Session.Handle(TPageTaken{Pages_.at(page->Page)}));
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
    if (const auto* data = std::get_if<TSendDataFrames>(&sent)) {
      Now_ += 100 * static_cast<std::int64_t>(data->Frames.size());
      const bool firstRate =
          data->Rate == Sender().Settings()->Rate && !data->LongTraining && !RateChanged_;
      if (data->LongTraining) RateChanged_ = true;
      for (const TFrame& frame : data->Frames) {
        if (!to.Open || !std::holds_alternative<TReceiveDataFrame>(*to.Open)) return;
        bool spoiled = false;
        if (frame.Kind() == fcf::FCD) {
          ++DataFrames_;
          spoiled = std::find(Faults_.SpoiledFrames.begin(), Faults_.SpoiledFrames.end(),
                              DataFrames_) != Faults_.SpoiledFrames.end() ||
                    (Faults_.SpoilEveryFrameAtFirstRate && firstRate);
        }
        if (spoiled)
          Take(to, to.Session.Handle(TFrameBad{}));
        else
          Take(to, to.Session.Handle(TFrameReceived{frame}));
      }
      if (to.Open && std::holds_alternative<TReceiveDataFrame>(*to.Open))
        Take(to, to.Session.Handle(TCommandDone{TResult::NoCarrier}));
    } else if (const auto* frames = std::get_if<TSendFrames>(&sent)) {
      Now_ += 1000;
      for (const TFrame& frame : frames->Frames) Heard_.push_back(FcfName(frame.Fcf));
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
  std::vector<std::string> Pages_;
  std::vector<std::string> KeptData_;
  std::vector<std::string> Heard_;  // every control frame sent, in order
  std::int32_t DataFrames_ = 0;
  bool RateChanged_ = false;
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
  options.Ecm = false;
  return options;
}

TSessionOptions ReceiveOptions() {
  TSessionOptions options;
  options.Role = TRole::Receive;
  options.LocalId = "+1 555 0199";
  options.Rates = {TRate::V29_9600, TRate::V29_7200, TRate::V27ter4800, TRate::V27ter2400};
  options.Ecm = false;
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

// Page data of a given size whose octets tell their place, so a frame out of order shows.
std::string PageOf(std::size_t size, std::uint8_t seed) {
  std::string page(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    page[i] = static_cast<char>((i * 7 + i / 256 + seed) & 0xFF);
  return page;
}

std::size_t Count(const std::vector<std::string>& heard, const std::string& name) {
  return static_cast<std::size_t>(std::count(heard.begin(), heard.end(), name));
}

TEST(T30BackToBack, ErrorCorrectionDeliversEveryPageIntactWhateverFramesAreLost) {
  struct TCase {
    std::string Name;
    TFaults Faults;
    std::vector<std::size_t> PageSizes;
    std::size_t Pprs;  // PPR frames the receiver sent
    std::size_t Ctcs;  // rate changes the sender asked for
    TRate LastRate;
  };
  // 256 frames of 256 octets make a block: 65536 octets.
  const TCase cases[] = {
      {"clean", {}, {3000, 700}, 0, 0, TRate::V29_9600},
      {"a frame of a block is resent", {.SpoiledFrames = {3}}, {3000, 700}, 1, 0, TRate::V29_9600},
      {"frames of both pages, and a resent one twice again",
       {.SpoiledFrames = {1, 5, 12, 14, 16, 20}},
       {3000, 3000},
       4,
       0,
       TRate::V29_9600},
      {"a page of three blocks, the last short",
       {.SpoiledFrames = {300}},
       {65536 * 2 + 10},
       1,
       0,
       TRate::V29_9600},
      {"a page that fills its block exactly", {}, {65536}, 0, 0, TRate::V29_9600},
      {"four requests change the rate",
       {.SpoilEveryFrameAtFirstRate = true},
       {2000, 500},
       4,
       1,
       TRate::V29_7200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSessionOptions sender = SendOptions(static_cast<std::uint32_t>(c.PageSizes.size()));
    TSessionOptions receiver = ReceiveOptions();
    sender.Ecm = receiver.Ecm = true;
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < c.PageSizes.size(); ++i)
      pages.push_back(PageOf(c.PageSizes[i], static_cast<std::uint8_t>(i)));
    TLine line(sender, receiver, c.Faults, pages);
    line.Run();
    ASSERT_TRUE(line.Sender().Done());
    ASSERT_TRUE(line.Receiver().Done());
    EXPECT_EQ(line.Sender().HangupCode(), hangup::Normal);
    EXPECT_EQ(line.Receiver().HangupCode(), hangup::Normal);
    EXPECT_TRUE(line.Receiver().Settings()->Ecm);
    EXPECT_EQ(line.Receiver().Settings()->ScanTimeMs, 0);
    EXPECT_EQ(line.Sender().Pages(), pages.size());
    EXPECT_EQ(line.Receiver().Pages(), pages.size());
    EXPECT_EQ(line.KeptData(), pages);
    EXPECT_EQ(Count(line.Heard(), "PPR"), c.Pprs);
    EXPECT_EQ(Count(line.Heard(), "CTC/x"), c.Ctcs);
    EXPECT_EQ(Count(line.Heard(), "CTR"), c.Ctcs);
    EXPECT_EQ(line.Receiver().Settings()->Rate, c.LastRate);
  }
}

TEST(T30BackToBack, ErrorCorrectionOnlyWhereBothSidesHaveIt) {
  for (const auto& [senderEcm, receiverEcm] : {std::pair{true, false}, std::pair{false, true}}) {
    TSessionOptions sender = SendOptions(1);
    TSessionOptions receiver = ReceiveOptions();
    sender.Ecm = senderEcm;
    receiver.Ecm = receiverEcm;
    TLine line(sender, receiver, {}, {PageOf(1000, 1)});
    line.Run();
    EXPECT_EQ(line.Sender().HangupCode(), hangup::Normal);
    EXPECT_EQ(line.Kept(), 1);
    EXPECT_FALSE(line.Receiver().Settings()->Ecm);
    EXPECT_EQ(Count(line.Heard(), "PPS/x"), 0u);
  }
}

TEST(T30BackToBack, ABlockNoRateCarriesIsGivenUpAndThePageWithIt) {
  TSessionOptions sender = SendOptions(2);
  TSessionOptions receiver = ReceiveOptions();
  sender.Ecm = receiver.Ecm = true;
  receiver.Rates = {TRate::V27ter2400};
  std::vector<std::int32_t> first;  // every frame of the first page, each time it is sent
  for (std::int32_t n = 1; n <= 4 * 12; ++n) first.push_back(n);
  TLine line(sender, receiver, {.SpoiledFrames = first}, {PageOf(3000, 0), PageOf(500, 1)});
  line.Run();
  ASSERT_TRUE(line.Sender().Done());
  EXPECT_EQ(Count(line.Heard(), "EOR/x"), 1u);
  EXPECT_EQ(Count(line.Heard(), "ERR"), 1u);
  EXPECT_EQ(line.KeptData(), std::vector<std::string>{PageOf(500, 1)});
  EXPECT_EQ(line.Sender().Pages(), 1u);
  EXPECT_EQ(line.Sender().HangupCode(), hangup::TransmitPhaseD);
}

}  // namespace
}  // namespace zqv::t30
