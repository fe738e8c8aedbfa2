#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_driver.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"
#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {
namespace {

using namespace testing;

TSessionOptions Receiver() {
  TSessionOptions options;
  options.Role = TRole::Receive;
  options.LocalId = "5550199";
  options.Rates = AllRates();
  return options;
}

std::uint8_t X(std::uint8_t code) {
  return code | fcf::XBit;
}

TFrames Dcs(TRate rate) {
  TSettings settings;
  settings.Rate = rate;
  settings.Fine = true;
  return {{Frame(X(fcf::TSI), EncodeStationId("+33 1 4020"), false),
           Frame(X(fcf::DCS), EncodeSettings(settings))}};
}
TFrames Command(std::uint8_t code) {
  return {{Frame(X(code))}};
}
TTrainingReceived Training(TRate rate) {
  return {std::vector<std::uint8_t>(TrainingOctets(rate), 0)};
}
const TTrainingReceived Noise{std::vector<std::uint8_t>(2700, 0x55)};
const TPageDataDone Good{true}, Bad{false};
const TCommandDone Mismatch{TResult::CarrierMismatch};

TEST(T30Receive, TwoPagesFromDisToDcn) {
  TSession session(Receiver());
  const auto trace =
      Drive(session, {Dcs(TRate::V17_14400), Training(TRate::V17_14400), Good, Command(fcf::MPS),
                      Good, Command(fcf::EOP), Command(fcf::DCN)});
  const std::vector<std::string> expected{"T1",
                                          "send CSI DIS",
                                          "T4",
                                          "frame?",  // phase B
                                          "frame?",
                                          "-T1",
                                          "-T4",
                                          "tcf? 14400",  // TSI, DCS
                                          "await-silence 75",
                                          "send CFR",
                                          "T2",
                                          "page? 14400",  // training good
                                          "-T2",
                                          "T2",
                                          "frame?",
                                          "-T2",
                                          "keep",
                                          "await-silence 75",
                                          "send MCF",  // MPS
                                          "T2",
                                          "page? 14400",
                                          "-T2",
                                          "T2",
                                          "frame?",
                                          "-T2",
                                          "keep",
                                          "await-silence 75",
                                          "send MCF",  // EOP
                                          "T2",
                                          "frame?",
                                          "-T2",
                                          "hangup 0"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(session.RemoteId(), "+33 1 4020");
  EXPECT_EQ(session.Pages(), 2u);
  ASSERT_TRUE(session.Settings());
  EXPECT_TRUE(session.Settings()->Fine);
}

TEST(T30Receive, DisOffersTheModemsRatesAndNoScanTime) {
  TSession session(Receiver());
  const auto actions = session.Start();
  ASSERT_FALSE(actions.empty());
  const auto* send = std::get_if<TSendFrames>(&actions.back());
  ASSERT_TRUE(send);
  ASSERT_EQ(send->Frames.size(), 2u);
  EXPECT_EQ(EncodeFrame(send->Frames[0])[2], 0x40);  // CSI, no X bit
  EXPECT_FALSE(send->Frames[0].Final);
  // V.17, fine, MH, A4, any length, 0 ms, error correction (bit 27).
  EXPECT_EQ(EncodeFrame(send->Frames[1]),
            (std::vector<std::uint8_t>{0xFF, 0x13, 0x80, 0x00, 0x6E, 0xF8, 0x04}));
  // Without error correction, bit 27 stays clear.
  TSessionOptions plain = Receiver();
  plain.Ecm = false;
  TSession without(plain);
  const auto first = without.Start();
  const auto* dis = std::get_if<TSendFrames>(&first.back());
  ASSERT_TRUE(dis);
  EXPECT_EQ(EncodeFrame(dis->Frames[1]).back(), 0x00);
}

TEST(T30Receive, AnswersEachFaultAsTheSenderExpects) {
  struct TCase {
    std::string Name;
    std::vector<TMove> Moves;
    std::int32_t Code;
    std::uint32_t Pages;
    std::vector<std::string> Sent;  // every "send", "keep" and "tcf?" line
    std::vector<TRate> Rates = AllRates();
  };
  const auto v17 = TRate::V17_14400, v17b = TRate::V17_12000;
  const std::vector<TCase> cases = {
      {"bad training, FTT, then good at a lower rate",
       {Dcs(v17), Noise, Dcs(v17b), Training(v17b), Good, Command(fcf::EOP), Command(fcf::DCN)},
       hangup::Normal,
       1,
       {"send CSI DIS", "tcf? 14400", "send FTT", "tcf? 12000", "send CFR", "keep", "send MCF"}},
      {"bad page, RTN, sent again",
       {Dcs(v17), Training(v17), Bad, Command(fcf::EOP), Dcs(v17b), Training(v17b), Good,
        Command(fcf::EOP), Command(fcf::DCN)},
       hangup::Normal,
       1,
       {"send CSI DIS", "tcf? 14400", "send CFR", "send RTN", "tcf? 12000", "send CFR", "keep",
        "send MCF"}},
      {"our MCF lost: the repeated MPS is answered again, the page kept once",
       {Dcs(v17), Training(v17), Good, Command(fcf::MPS), Mismatch, Command(fcf::MPS), Good,
        Command(fcf::EOP), Command(fcf::DCN)},
       hangup::Normal,
       2,
       {"send CSI DIS", "tcf? 14400", "send CFR", "keep", "send MCF", "send MCF", "keep",
        "send MCF"}},
      {"frames where the page should be: no page, RTN",
       {Dcs(v17), Training(v17), Mismatch, Command(fcf::MPS), Command(fcf::DCN)},
       hangup::ReceivePhaseB,
       0,
       {"send CSI DIS", "tcf? 14400", "send CFR", "send RTN"}},
      {"DCS repeated over the training",
       {Dcs(v17), Mismatch, Dcs(v17), Training(v17), Good, Command(fcf::EOP), Expire(TTimer::T2)},
       hangup::Normal,
       1,
       {"send CSI DIS", "tcf? 14400", "tcf? 14400", "send CFR", "keep", "send MCF"}},
      {"no DCS: DIS again until T1",
       {Expire(TTimer::T4), Expire(TTimer::T4), Expire(TTimer::T1)},
       hangup::NoAnswer,
       0,
       {"send CSI DIS", "send CSI DIS", "send CSI DIS", "send DCN"}},
      {"a rate the modem lacks",
       {Dcs(TRate::V17_9600), Command(fcf::DCN)},
       hangup::ReceivePhaseB,
       0,
       {"send CSI DIS", "send FTT"},
       {TRate::V17_14400, TRate::V29_9600, TRate::V27ter4800, TRate::V27ter2400}},
      {"page never comes",
       {Dcs(v17), Training(v17), Expire(TTimer::T2)},
       hangup::PageNotReceived,
       0,
       {"send CSI DIS", "tcf? 14400", "send CFR", "send DCN"}},
      {"DCN before a page",
       {Dcs(v17), Training(v17), Mismatch, Command(fcf::DCN)},
       hangup::ReceivePhaseB,
       0,
       {"send CSI DIS", "tcf? 14400", "send CFR"}},
      {"no post-page command",
       {Dcs(v17), Training(v17), Good, Expire(TTimer::T2)},
       hangup::ReceivePhaseD,
       0,
       {"send CSI DIS", "tcf? 14400", "send CFR", "send DCN"}},
      {"EOM: MCF, then a new DIS",
       {Dcs(v17), Training(v17), Good, Command(fcf::EOM), Dcs(v17), Training(v17), Good,
        Command(fcf::EOP), Command(fcf::DCN)},
       hangup::Normal,
       2,
       {"send CSI DIS", "tcf? 14400", "send CFR", "keep", "send MCF", "send CSI DIS", "tcf? 14400",
        "send CFR", "keep", "send MCF"}},
      {"modem error",
       {Dcs(v17), TCommandDone{TResult::Error}},
       hangup::ModemError,
       0,
       {"send CSI DIS", "tcf? 14400"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSessionOptions options = Receiver();
    options.Rates = c.Rates;
    TSession session(options);
    const auto lines = Only(Drive(session, c.Moves), {"send ", "keep", "tcf?"});
    EXPECT_TRUE(session.Done());
    EXPECT_EQ(session.HangupCode(), c.Code);
    EXPECT_EQ(session.Pages(), c.Pages);
    EXPECT_EQ(lines, c.Sent);
  }
}

}  // namespace
}  // namespace zqv::t30
