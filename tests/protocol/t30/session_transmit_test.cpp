#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_driver.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"

namespace zqv::t30 {
namespace {

using namespace testing;

TSessionOptions Sender(std::uint32_t pages = 2) {
  TSessionOptions options;
  options.Role = TRole::Transmit;
  options.LocalId = "+1 555 0100";
  options.Rates = AllRates();
  options.Fine = true;
  options.Pages = pages;
  return options;
}

TCapabilities Receiver() {
  TCapabilities caps;
  caps.Rates = AllRates();
  caps.Fine = true;
  caps.Length = TLength::Unlimited;
  caps.ScanTime = {10, 5};
  return caps;
}

TFrames Dis(const TCapabilities& caps = Receiver()) {
  return {{Frame(fcf::NSF, {0x00, 0x11}, false),
           Frame(fcf::CSI, EncodeStationId("+44 20 7946"), false),
           Frame(fcf::DIS, EncodeCapabilities(caps))}};
}
TFrames Reply(std::uint8_t code) {
  return {{Frame(code)}};
}

TEST(T30Send, TwoPagesFromDisToDcn) {
  TSession session(Sender());
  const auto trace = Drive(session, {Dis(), Reply(fcf::CFR), Reply(fcf::MCF), Reply(fcf::MCF)});
  const std::vector<std::string> expected{"T1",
                                          "frame?",  // phase A
                                          "frame?",
                                          "frame?",
                                          "-T1",
                                          "send TSI/x DCS/x",
                                          "send-silence 75",  // NSF, CSI, DIS
                                          "tcf 14400 2700",
                                          "T4",
                                          "frame?",  // training check
                                          "-T4",
                                          "await-silence 75",
                                          "page 0 14400",
                                          "send-silence 75",
                                          "send MPS/x",
                                          "T4",
                                          "frame?",
                                          "-T4",
                                          "await-silence 75",
                                          "page 1 14400",
                                          "send-silence 75",
                                          "send EOP/x",
                                          "T4",
                                          "frame?",
                                          "-T4",
                                          "send DCN/x",
                                          "hangup 0"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(session.RemoteId(), "+44 20 7946");
  EXPECT_EQ(session.Pages(), 2u);
  ASSERT_TRUE(session.Settings());
  // Fine resolution both have; the receiver's scan time at fine; MH as the document is.
  EXPECT_TRUE(session.Settings()->Fine);
  EXPECT_FALSE(session.Settings()->TwoDimensional);
  EXPECT_EQ(session.Settings()->ScanTimeMs, 5);
  EXPECT_EQ(session.Settings()->Length, TLength::Unlimited);
}

TEST(T30Send, DcsCarriesOurIdAndTheChoiceBitForBit) {
  TSession session(Sender(1));
  std::vector<TAction> actions = session.Start();
  for (const TFrame& frame : Dis().Frames) actions = session.Handle(TFrameReceived{frame});
  ASSERT_FALSE(actions.empty());
  const auto* send = std::get_if<TSendFrames>(&actions.back());
  ASSERT_TRUE(send);
  ASSERT_EQ(send->Frames.size(), 2u);
  EXPECT_EQ(
      EncodeFrame(send->Frames[0]),
      (std::vector<std::uint8_t>{0xFF, 0x03, 0x43, '0', '0', '1', '0', ' ', '5', '5', '5', ' ',
                                 '1',  '+',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  // V.17 14400, fine, MH, A4, unlimited length (bit 20), 5 ms (code 100).
  EXPECT_EQ(EncodeFrame(send->Frames[1]),
            (std::vector<std::uint8_t>{0xFF, 0x13, 0x83, 0x00, 0x62, 0x98, 0x00}));
}

TEST(T30Send, FallsBackRetrainsAndFailsWithTheCodeOfEachFault) {
  TCapabilities v29 = Receiver();
  v29.Rates = {TRate::V29_9600, TRate::V29_7200, TRate::V27ter4800, TRate::V27ter2400};
  TCapabilities deaf = Receiver();
  deaf.CanReceive = false;
  const TFrames ftt = Reply(fcf::FTT), cfr = Reply(fcf::CFR), mcf = Reply(fcf::MCF);
  const TMove t4 = Expire(TTimer::T4);
  struct TCase {
    std::string Name;
    std::vector<TMove> Moves;
    std::int32_t Code;
    std::vector<std::string> Prefixes;  // the trace lines to look at
    std::vector<std::string> Lines;     // how each of them starts
  };
  const std::string dcs = "send TSI/x DCS/x", dcn = "send DCN/x";
  const std::vector<TCase> cases = {
      {"refused training falls back",
       {Dis(), ftt, cfr, mcf, mcf},
       hangup::Normal,
       {"tcf", "page"},
       {"tcf 14400 2700", "tcf 12000 2250", "page 0 12000", "page 1 12000"}},
      {"every rate refused",
       {Dis(v29), ftt, ftt, ftt, ftt},
       hangup::TrainingFailed,
       {"tcf", "send DCN"},
       {"tcf 9600 1800", "tcf 7200 1350", "tcf 4800 900", "tcf 2400 450", dcn}},
      {"RTN resends the page lower",
       {Dis(), cfr, Reply(fcf::RTN), cfr, mcf, mcf},
       hangup::Normal,
       {"page"},
       {"page 0 14400", "page 0 12000", "page 1 12000"}},
      {"RTP trains again for the next page",
       {Dis(), cfr, Reply(fcf::RTP), cfr, mcf},
       hangup::Normal,
       {"tcf", "page"},
       {"tcf 14400", "page 0 14400", "tcf 14400", "page 1 14400"}},
      {"RTN too often",
       {Dis(), cfr, Reply(fcf::RTN), cfr, Reply(fcf::RTN), cfr, Reply(fcf::RTN), cfr,
        Reply(fcf::RTN)},
       hangup::TransmitPhaseD,
       {"page", "send DCN"},
       {"page 0 14400", "page 0 12000", "page 0 9600", "page 0 9600", dcn}},
      {"no DIS", {Expire(TTimer::T1)}, hangup::NoAnswer, {"send "}, {}},
      {"far end cannot receive", {Dis(deaf)}, hangup::RemoteCannotReceive, {"send "}, {dcn}},
      {"DCS unanswered",
       {Dis(), t4, t4, t4},
       hangup::DcsUnanswered,
       {"send "},
       {dcs, dcs, dcs, dcn}},
      {"DIS three times",
       {Dis(), Dis(), Dis()},
       hangup::DcsNotRecognized,
       {"send "},
       {dcs, dcs, dcn}},
      {"bad frame, then the DIS again",
       {TFrameBad{}, Dis(), cfr, mcf, mcf},
       hangup::Normal,
       {"send "},
       {dcs, "send MPS/x", "send EOP/x", dcn}},
      {"MPS unanswered",
       {Dis(), cfr, t4, t4, t4},
       hangup::MpsUnanswered,
       {"send MPS", "send DCN", "send-silence"},
       {"send-silence", "send-silence", "send MPS/x", "send MPS/x", "send MPS/x", dcn}},
      {"CRP asks for the MPS again",
       {Dis(), cfr, Reply(fcf::CRP), mcf, mcf},
       hangup::Normal,
       {"send MPS", "send EOP"},
       {"send MPS/x", "send MPS/x", "send EOP/x"}},
      {"EOP answered with CFR",
       {Dis(), cfr, mcf, cfr},
       hangup::EopInvalidResponse,
       {"send EOP", "send DCN"},
       {"send EOP/x", dcn}},
      {"procedure interrupt",
       {Dis(), cfr, Reply(fcf::PIN)},
       hangup::Interrupted,
       {"send DCN"},
       {dcn}},
      {"DCN in place of CFR", {Dis(), Reply(fcf::DCN)}, hangup::TransmitPhaseB, {"send "}, {dcs}},
      {"modem error", {Dis(), TCommandDone{TResult::Error}}, hangup::ModemError, {"send "}, {dcs}},
      {"no carrier keeps listening",
       {Dis(), TCommandDone{TResult::NoCarrier}, cfr, mcf, mcf},
       hangup::Normal,
       {"send "},
       {dcs, "send MPS/x", "send EOP/x", dcn}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSession session(Sender());
    const auto lines = Only(Drive(session, c.Moves), c.Prefixes);
    EXPECT_TRUE(session.Done());
    EXPECT_EQ(session.HangupCode(), c.Code);
    ASSERT_EQ(lines.size(), c.Lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.Lines[i], 0), 0u) << lines[i] << " is not " << c.Lines[i];
  }
}

TEST(T30Send, ATimerThatWasStoppedIsIgnored) {
  TSession session(Sender(1));
  session.Start();
  for (const TFrame& frame : Dis().Frames) session.Handle(TFrameReceived{frame});
  session.Handle(TCommandDone{});
  session.Handle(TCommandDone{});
  session.Handle(TCommandDone{});
  const auto afterCfr = session.Handle(TFrameReceived{Frame(fcf::CFR)});
  ASSERT_FALSE(afterCfr.empty());
  EXPECT_EQ(Describe(afterCfr.front()), "-T4");
  EXPECT_TRUE(session.Handle(TTimerExpired{TTimer::T4}).empty());
  EXPECT_TRUE(session.Handle(TTimerExpired{TTimer::T1}).empty());
  EXPECT_FALSE(session.Done());
}

TEST(T30Send, AFineMrDocumentGoesNormalAndMhToAPlainReceiver) {
  TSessionOptions options = Sender(1);
  options.TwoDimensional = true;
  TCapabilities plain = Receiver();
  plain.Fine = false;
  plain.Length = TLength::A4;
  TSession session(options);
  Drive(session, {Dis(plain), Reply(fcf::CFR), Reply(fcf::MCF)});
  ASSERT_TRUE(session.Settings());
  EXPECT_FALSE(session.Settings()->Fine);
  EXPECT_FALSE(session.Settings()->TwoDimensional);
  EXPECT_EQ(session.Settings()->ScanTimeMs, 10);
  EXPECT_EQ(session.Settings()->Length, TLength::A4);
  EXPECT_EQ(session.HangupCode(), hangup::Normal);
}

}  // namespace
}  // namespace zqv::t30
