// Error correction: the frames of a page, the PPS and PPR fields, and the session's block and
// request logic driven by scripts of what the far end does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_driver.h"
#include "zqv/protocol/t30/ecm_block.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/session.h"
#include "zqv/protocol/t30/training_check.h"

namespace zqv::t30 {
namespace {

using namespace testing;

std::uint8_t X(std::uint8_t code) {
  return code | fcf::XBit;
}

TEST(T30Ecm, FieldsReadAsAMachinesTraceShowsThem) {
  // A traced PPS-MPS of page 1, block 1, 16 frames: BF 4F 00 00 0F; and a PPR asking for 4 to 7.
  const TPartialPage pps{X(fcf::MPS), 0, 0, 16};
  EXPECT_EQ(EncodePartialPage(pps), (std::vector<std::uint8_t>{0x4F, 0x00, 0x00, 0x0F}));
  EXPECT_EQ(DecodePartialPage(EncodePartialPage(pps)), pps);
  EXPECT_EQ(DecodePartialPage(std::vector<std::uint8_t>{0x4F, 0, 0}), std::nullopt);
  EXPECT_EQ(EncodePartialPage({0, 3, 2, 256}).back(), 0xFF);
  std::vector<std::uint8_t> ppr(32, 0x00);
  ppr[0] = 0xF0;
  ppr[31] = 0x80;
  const TFrameSet asked = DecodeFrameSet(ppr);
  EXPECT_EQ(asked.count(), 5u);
  for (const std::size_t n : {4u, 5u, 6u, 7u, 255u}) EXPECT_TRUE(asked[n]) << n;
  EXPECT_EQ(EncodeFrameSet(asked), ppr);
  EXPECT_EQ(DecodeFrameSet(std::vector<std::uint8_t>{0x01}).count(), 1u);  // short field
}

TEST(T30Ecm, APageCutIntoNumberedFramesAndBlocks) {
  struct TCase {
    std::size_t Size, FrameSize, Blocks, LastBlockFrames, LastFrameOctets;
  };
  const TCase cases[] = {
      {600, 256, 1, 3, 88},
      {512, 256, 1, 2, 256},
      {0, 256, 1, 1, 0},
      {65536, 256, 1, 256, 256},
      {65537, 256, 2, 1, 1},
      {100, 64, 1, 2, 36},
      {64 * 256 * 2 + 64, 64, 3, 1, 64},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + "/" + std::to_string(c.FrameSize));
    std::string data(c.Size, '\0');
    for (std::size_t i = 0; i < c.Size; ++i) data[i] = static_cast<char>(i % 251);
    const TEcmPage page(data, c.FrameSize);
    ASSERT_EQ(page.Blocks(), c.Blocks);
    const std::size_t last = c.Blocks - 1;
    EXPECT_EQ(page.Frames(last), c.LastBlockFrames);
    const TFrame frame = page.DataFrame(last, c.LastBlockFrames - 1);
    EXPECT_EQ(frame.Kind(), fcf::FCD);
    EXPECT_EQ(frame.Info[0], c.LastBlockFrames - 1);
    EXPECT_EQ(frame.Info.size(), 1 + c.LastFrameOctets);
    // Joined again through a receiver's block, every block gives back its share of the page.
    std::string joined;
    for (std::size_t b = 0; b < page.Blocks(); ++b) {
      TEcmBlock block;
      const auto frames = page.BlockFrames(b, page.All(b));
      ASSERT_EQ(frames.size(), page.Frames(b) + ReturnFrames);
      for (auto it = frames.rbegin(); it != frames.rend(); ++it)  // any order
        if (it->Kind() == fcf::FCD) block.Take(*it);
      EXPECT_TRUE(block.Missing(page.Frames(b)).none());
      joined += block.Data(page.Frames(b));
    }
    EXPECT_EQ(joined, data);
  }
  // Only the frames asked for, then three RCPs, the last one closing the transmission.
  const TEcmPage page(std::string(3000, 'x'), 256);
  TFrameSet some;
  some.set(1).set(11);
  const auto frames = page.BlockFrames(0, some);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].Info[0], 1);
  EXPECT_EQ(frames[1].Info[0], 11);
  EXPECT_EQ(frames[1].Info.size(), 1u + 3000 - 11 * 256);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(frames[i].Kind(), fcf::RCP);
    EXPECT_EQ(frames[i].Final, i == 4);
  }
  TEcmBlock block;
  block.Take(frames[0]);
  EXPECT_FALSE(block.Take(TFrame{fcf::FCD, {}, false}));
  EXPECT_EQ(block.Missing(12).count(), 11u);
  EXPECT_FALSE(block.Missing(12)[1]);
}

// --- sending ---

TSessionOptions Sender(std::uint32_t pages) {
  TSessionOptions options;
  options.Role = TRole::Transmit;
  options.Rates = AllRates();
  options.Pages = pages;
  return options;
}

TFrames Dis(std::vector<TRate> rates = AllRates(), bool frames64 = false) {
  TCapabilities caps;
  caps.Rates = std::move(rates);
  caps.Fine = true;
  caps.Ecm = true;
  caps.Frames64 = frames64;
  return {{Frame(fcf::DIS, EncodeCapabilities(caps))}};
}
TFrames Reply(std::uint8_t code, std::vector<std::uint8_t> info = {}) {
  return {{Frame(code, std::move(info))}};
}
TFrames Ppr(std::vector<std::size_t> frames) {
  TFrameSet set;
  for (const std::size_t n : frames) set.set(n);
  return Reply(fcf::PPR, EncodeFrameSet(set));
}

TEST(T30EcmSend, BlocksRequestsAndRateChangesAsTheReceiverAnswers) {
  const TFrames cfr = Reply(fcf::CFR), mcf = Reply(fcf::MCF);
  const TMove t4 = Expire(TTimer::T4);
  struct TCase {
    std::string Name;
    std::vector<TFrames> Pre;  // after the DIS
    std::vector<TMove> Moves;
    std::int32_t Code;
    std::vector<std::string> Lines;  // the data, PPS and other ECM frames sent, and the end
  };
  const std::string pps = "send PPS/x", dcn = "send DCN/x";
  // Page 0 has 12 frames (3000 octets), page 1 two (300).
  const std::vector<TCase> cases = {
      {"confirmed at once",
       {},
       {mcf, mcf},
       hangup::Normal,
       {"data 14400 0-11", pps, "data 14400 0-1", pps, dcn}},
      {"only the frames asked for go again",
       {},
       {Ppr({1, 3, 11}), Ppr({3}), mcf, mcf},
       hangup::Normal,
       {"data 14400 0-11", pps, "data 14400 1,3,11", pps, "data 14400 3", pps, "data 14400 0-1",
        pps, dcn}},
      {"a fourth request lowers the rate with CTC",
       {},
       {Ppr({0}), Ppr({0}), Ppr({0}), Ppr({0}), Reply(fcf::CTR), mcf, mcf},
       hangup::Normal,
       {"data 14400 0-11", pps, "data 14400 0", pps, "data 14400 0", pps, "data 14400 0", pps,
        "send CTC/x", "data 12000 long 0", pps, "data 12000 0-1", pps, dcn}},
      {"at the lowest rate the block is given up with EOR",
       {},
       {Ppr({0}), Ppr({0}), Ppr({0}), Ppr({0}), Reply(fcf::ERR), mcf},
       hangup::TransmitPhaseD,
       {"data 2400 0-11", pps, "data 2400 0", pps, "data 2400 0", pps, "data 2400 0", pps,
        "send EOR/x", "data 2400 0-1", pps, dcn}},
      {"a busy receiver is asked with RR until ready",
       {},
       {Reply(fcf::RNR), Reply(fcf::RNR), mcf, mcf},
       hangup::Normal,
       {"data 14400 0-11", pps, "send RR/x", "send RR/x", "data 14400 0-1", pps, dcn}},
      {"a receiver busy past T5",
       {},
       {Reply(fcf::RNR), Expire(TTimer::T5)},
       hangup::TransmitPhaseD,
       {"data 14400 0-11", pps, "send RR/x", dcn}},
      {"PPS unanswered",
       {},
       {t4, t4, t4},
       hangup::MpsUnanswered,
       {"data 14400 0-11", pps, pps, pps, dcn}},
      {"CRP and a lost answer repeat the PPS",
       {},
       {Reply(fcf::CRP), t4, mcf, mcf},
       hangup::Normal,
       {"data 14400 0-11", pps, pps, pps, "data 14400 0-1", pps, dcn}},
      {"an answer of no meaning",
       {},
       {Reply(fcf::CFR)},
       hangup::MpsInvalidResponse,
       {"data 14400 0-11", pps, dcn}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool lowest = c.Name.find("lowest") != std::string::npos;
    TSession session(Sender(2));
    std::vector<TMove> moves{lowest ? Dis({TRate::V27ter2400}) : Dis(), cfr};
    moves.insert(moves.end(), c.Moves.begin(), c.Moves.end());
    const auto trace = Drive(session, moves, {std::string(3000, 'a'), std::string(300, 'b')});
    EXPECT_TRUE(session.Done());
    EXPECT_EQ(session.HangupCode(), c.Code);
    EXPECT_EQ(Only(trace, {"data ", "send PPS", "send CTC", "send EOR", "send RR", "send DCN"}),
              c.Lines);
  }
}

TEST(T30EcmSend, DcsAndPpsCarryWhatTheReceiverReads) {
  TSession session(Sender(1));
  std::vector<TAction> actions = session.Start();
  for (const TFrame& frame : Dis(AllRates(), true).Frames)
    actions = session.Handle(TFrameReceived{frame});
  ASSERT_TRUE(session.Settings());
  EXPECT_TRUE(session.Settings()->Ecm);
  EXPECT_TRUE(session.Settings()->Frames64);  // the far end asked for 64-octet frames
  EXPECT_EQ(session.Settings()->ScanTimeMs, 0);
  const auto* dcs = std::get_if<TSendFrames>(&actions.back());
  ASSERT_TRUE(dcs);
  EXPECT_EQ(DecodeSettings(dcs->Frames.back().Info), *session.Settings());
  // Through the training to the page, handed over, and its frames of 64 octets.
  for (int i = 0; i < 3; ++i) actions = session.Handle(TCommandDone{});
  actions = session.Handle(TFrameReceived{Frame(fcf::CFR)});
  actions = session.Handle(TCommandDone{});
  ASSERT_TRUE(std::holds_alternative<TSendPage>(actions.back()));
  actions = session.Handle(TPageTaken{std::string(130, 'z')});
  const auto* data = std::get_if<TSendDataFrames>(&actions.back());
  ASSERT_TRUE(data);
  ASSERT_EQ(data->Frames.size(), 3u + ReturnFrames);
  EXPECT_EQ(data->Frames[2].Info.size(), 1u + 2);
  actions = session.Handle(TCommandDone{});
  actions = session.Handle(TCommandDone{});
  const auto* pps = std::get_if<TSendFrames>(&actions.back());
  ASSERT_TRUE(pps);
  EXPECT_EQ(pps->Frames.back().Fcf, X(fcf::PPS));
  EXPECT_EQ(DecodePartialPage(pps->Frames.back().Info), (TPartialPage{X(fcf::EOP), 0, 0, 3}));
}

// --- receiving ---

TSessionOptions Receiver() {
  TSessionOptions options;
  options.Role = TRole::Receive;
  options.Rates = AllRates();
  return options;
}

TFrames Dcs(TRate rate) {
  TSettings settings;
  settings.Rate = rate;
  settings.Ecm = true;
  settings.ScanTimeMs = 0;
  return {{Frame(X(fcf::DCS), EncodeSettings(settings))}};
}
TFrame Fcd(std::uint8_t n) {
  return TFrame{
      fcf::FCD, {n, static_cast<std::uint8_t>('a' + n), static_cast<std::uint8_t>(n)}, false};
}
TFrames Data(std::vector<std::uint8_t> numbers) {
  TFrames frames;
  for (const std::uint8_t n : numbers) frames.Frames.push_back(Fcd(n));
  return frames;
}
const TFrames Rcp{{TFrame{fcf::RCP, {}, false}}};
TFrames Pps(std::uint8_t command, std::uint8_t page, std::uint8_t block, std::size_t frames) {
  return {{Frame(X(fcf::PPS), EncodePartialPage(
                                  {command ? X(command) : std::uint8_t{0}, page, block, frames}))}};
}
TFrames Command(std::uint8_t code, std::vector<std::uint8_t> info = {}) {
  return {{Frame(X(code), std::move(info))}};
}
std::string Joined(std::vector<std::uint8_t> numbers) {
  std::string data;
  for (const std::uint8_t n : numbers) {
    data += static_cast<char>('a' + n);
    data += static_cast<char>(n);
  }
  return data;
}

TEST(T30EcmReceive, FramesGatheredAndAskedForUntilTheBlockIsWhole) {
  const TTrainingReceived training{std::vector<std::uint8_t>(TrainingOctets(TRate::V17_14400), 0)};
  const TCommandDone noCarrier{TResult::NoCarrier};
  std::vector<std::uint8_t> ctc = EncodeSettings(TSettings{.Rate = TRate::V17_9600});
  ctc.resize(2);
  struct TCase {
    std::string Name;
    std::vector<TMove> Moves;        // after the training
    std::vector<std::string> Lines;  // after the CFR
    std::vector<std::string> Pages;  // kept
    std::int32_t Code;
  };
  const std::vector<TCase> cases = {
      {"a frame spoilt and one lost, then sent again",
       {Data({0}), TFrameBad{}, Data({2}), Rcp, Pps(fcf::EOP, 0, 0, 4), Data({1, 3}), Rcp,
        Pps(fcf::EOP, 0, 0, 4), Command(fcf::DCN)},
       {"send PPR", "keep 8", "send MCF"},
       {Joined({0, 1, 2, 3})},
       hangup::Normal},
      {"two blocks of a page, and a second page after MPS; the carrier ends without RCP",
       {Data({0, 1}), Rcp, Pps(0, 0, 0, 2), Data({0}), noCarrier, Pps(fcf::MPS, 0, 1, 1), Data({0}),
        Rcp, Pps(fcf::EOP, 1, 0, 1), Command(fcf::DCN)},
       {"send MCF", "keep 6", "send MCF", "keep 2", "send MCF"},
       {Joined({0, 1, 0}), Joined({0})},
       hangup::Normal},
      {"a lost MCF: the same answer, the page kept once",
       {Data({0}), Rcp, Pps(fcf::MPS, 0, 0, 1), Pps(fcf::MPS, 0, 0, 1), Data({0}), Rcp,
        Pps(fcf::EOP, 1, 0, 1), Pps(fcf::EOP, 1, 0, 1), Command(fcf::DCN)},
       {"keep 2", "send MCF", "send MCF", "keep 2", "send MCF", "send MCF"},
       {Joined({0}), Joined({0})},
       hangup::Normal},
      {"CTC: on at the new rate with the long training",
       {Data({1}), Rcp, Pps(fcf::EOP, 0, 0, 2), Command(fcf::CTC, ctc), Data({0}), Rcp,
        Pps(fcf::EOP, 0, 0, 2), Command(fcf::DCN)},
       {"data? 14400", "data? 14400", "send PPR", "data? 14400", "send CTR", "data? 9600 long",
        "data? 9600", "keep 4", "send MCF"},
       {Joined({0, 1})},
       hangup::Normal},
      {"EOR gives the page up; RR repeats the last answer",
       {Data({0}), Rcp, Pps(fcf::MPS, 0, 0, 2), Command(fcf::EOR, {X(fcf::MPS)}), Command(fcf::RR),
        Data({0}), Rcp, Pps(fcf::EOP, 1, 0, 1), Command(fcf::DCN)},
       {"send PPR", "send ERR", "send ERR", "keep 2", "send MCF"},
       {Joined({0})},
       hangup::Normal},
      {"a sender that counts only the frames it sends again",
       {Data({0, 2}), Rcp, Pps(fcf::EOP, 0, 0, 3), Data({1}), Rcp, Pps(fcf::EOP, 0, 0, 1),
        Command(fcf::DCN)},
       {"send PPR", "keep 6", "send MCF"},
       {Joined({0, 1, 2})},
       hangup::Normal},
      {"no data before T2", {Expire(TTimer::T2)}, {"send DCN"}, {}, hangup::PageNotReceived},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSession session(Receiver());
    std::vector<TMove> moves{Dcs(TRate::V17_14400), training};
    moves.insert(moves.end(), c.Moves.begin(), c.Moves.end());
    std::vector<std::string> kept;
    const auto trace = Drive(session, moves);
    EXPECT_TRUE(session.Done());
    EXPECT_EQ(session.HangupCode(), c.Code);
    // The answers and pages, and in the rate change where each data frame is asked for.
    std::vector<std::string> prefixes{"send P", "send M", "send C", "send E", "send DCN", "keep"};
    if (c.Name.starts_with("CTC")) prefixes.push_back("data?");
    const auto lines = Only(trace, prefixes);
    std::vector<std::string> expected{"send CFR"};
    expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(session.Pages(), c.Pages.size());
  }
}

TEST(T30EcmReceive, KeptPagesHoldTheFramesInOrder) {
  const TTrainingReceived training{std::vector<std::uint8_t>(TrainingOctets(TRate::V17_14400), 0)};
  TSession session(Receiver());
  std::vector<TAction> actions = session.Start();
  std::vector<std::string> kept;
  const auto note = [&](const std::vector<TAction>& got) {
    for (const TAction& action : got)
      if (const auto* keep = std::get_if<TKeepPage>(&action)) kept.push_back(keep->Data);
    actions = got;
  };
  const std::vector<TMove> moves{
      Dcs(TRate::V17_14400),  training,  Data({2, 0}), Rcp,
      Pps(fcf::EOP, 0, 0, 3), Data({1}), Rcp,          Pps(fcf::EOP, 0, 0, 3)};
  for (const TMove& move : moves) {
    while (!IsReceive(actions.back())) note(session.Handle(TCommandDone{}));
    if (const auto* frames = std::get_if<TFrames>(&move)) {
      for (const TFrame& frame : frames->Frames) note(session.Handle(TFrameReceived{frame}));
    } else if (const auto* t = std::get_if<TTrainingReceived>(&move)) {
      note(session.Handle(*t));
    }
  }
  EXPECT_EQ(kept, std::vector<std::string>{Joined({0, 1, 2})});
}

}  // namespace
}  // namespace zqv::t30
