#pragma once

// Drives a session through a script of what the far end does, and writes what the session does
// as short lines ("send TSI/x DCS/x", "tcf 14400 2700", "T4", "-T4", "hangup 0").

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "zqv/protocol/t30/capabilities.h"
#include "zqv/protocol/t30/session.h"
#include "zqv/protocol/t30/station_id.h"

namespace zqv::t30::testing {

// The far end's frames, one for each frame the session asks for.
struct TFrames {
  std::vector<TFrame> Frames;
};
using TMove =
    std::variant<TFrames, TFrameBad, TCommandDone, TTimerExpired, TTrainingReceived, TPageDataDone>;

inline std::string FcfName(std::uint8_t octet) {
  static const std::map<std::uint8_t, std::string> names{
      {fcf::DIS, "DIS"}, {fcf::CSI, "CSI"}, {fcf::NSF, "NSF"}, {fcf::DTC, "DTC"}, {fcf::DCS, "DCS"},
      {fcf::TSI, "TSI"}, {fcf::CFR, "CFR"}, {fcf::FTT, "FTT"}, {fcf::MPS, "MPS"}, {fcf::EOP, "EOP"},
      {fcf::EOM, "EOM"}, {fcf::MCF, "MCF"}, {fcf::RTN, "RTN"}, {fcf::RTP, "RTP"}, {fcf::PIN, "PIN"},
      {fcf::PIP, "PIP"}, {fcf::DCN, "DCN"}, {fcf::CRP, "CRP"}, {fcf::PPS, "PPS"}, {fcf::PPR, "PPR"},
      {fcf::CTC, "CTC"}, {fcf::CTR, "CTR"}, {fcf::EOR, "EOR"}, {fcf::ERR, "ERR"}, {fcf::RR, "RR"},
      {fcf::RNR, "RNR"}, {fcf::FCD, "FCD"}, {fcf::RCP, "RCP"},
  };
  const TFrame frame{octet, {}, true};
  const auto found = names.find(frame.Kind());
  std::string name = found != names.end() ? found->second : std::to_string(octet);
  if (frame.Kind() != octet) name += "/x";
  return name;
}

// Frame numbers as runs: "0-15", "4,7".
inline std::string Runs(const std::vector<TFrame>& frames) {
  std::vector<int> numbers;
  for (const TFrame& frame : frames)
    if (frame.Kind() == fcf::FCD && !frame.Info.empty()) numbers.push_back(frame.Info[0]);
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ",";
    text += std::to_string(numbers[i]);
    if (j > i) text += "-" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

inline std::string TimerName(TTimer timer) {
  return "T" + std::to_string(int(timer) + 1);
}

inline std::string Describe(const TAction& action) {
  struct TVisitor {
    std::string operator()(const TSendFrames& a) const {
      std::string text = "send";
      for (const TFrame& frame : a.Frames) text += " " + FcfName(frame.Fcf);
      return text;
    }
    std::string operator()(const TReceiveFrame&) const { return "frame?"; }
    std::string operator()(const TSendSilence& a) const {
      return "send-silence " + std::to_string(a.Milliseconds);
    }
    std::string operator()(const TAwaitSilence& a) const {
      return "await-silence " + std::to_string(a.Milliseconds);
    }
    std::string operator()(const TSendTraining& a) const {
      return "tcf " + std::to_string(BitRate(a.Rate)) + " " + std::to_string(a.Octets);
    }
    std::string operator()(const TReceiveTraining& a) const {
      return "tcf? " + std::to_string(BitRate(a.Rate));
    }
    std::string operator()(const TSendPage& a) const {
      return "page " + std::to_string(a.Page) + " " + std::to_string(BitRate(a.Settings.Rate));
    }
    std::string operator()(const TReceivePage& a) const {
      return "page? " + std::to_string(BitRate(a.Settings.Rate));
    }
    std::string operator()(const TSendDataFrames& a) const {
      return "data " + std::to_string(BitRate(a.Rate)) + (a.LongTraining ? " long " : " ") +
             Runs(a.Frames);
    }
    std::string operator()(const TReceiveDataFrame& a) const {
      return "data? " + std::to_string(BitRate(a.Rate)) + (a.LongTraining ? " long" : "");
    }
    std::string operator()(const TStartTimer& a) const { return TimerName(a.Timer); }
    std::string operator()(const TStopTimer& a) const { return "-" + TimerName(a.Timer); }
    std::string operator()(const TKeepPage& a) const {
      return a.Data.empty() ? "keep" : "keep " + std::to_string(a.Data.size());
    }
    std::string operator()(const THangUp& a) const { return "hangup " + std::to_string(a.Code); }
  };
  return std::visit(TVisitor{}, action);
}

inline bool IsReceive(const TAction& action) {
  return std::holds_alternative<TReceiveFrame>(action) ||
         std::holds_alternative<TReceiveTraining>(action) ||
         std::holds_alternative<TReceivePage>(action) ||
         std::holds_alternative<TReceiveDataFrame>(action);
}

// Every send and silence ends OK (a page in error correction is handed over from `pages`); each
// receive takes the next move. Stops when the session ends or the moves run out; a move left
// over is a failure.
inline std::vector<std::string> Drive(TSession& session, const std::vector<TMove>& moves,
                                      const std::vector<std::string>& pages = {}) {
  std::vector<std::string> trace;
  std::vector<TAction> actions = session.Start();
  auto record = [&](const std::vector<TAction>& got) {
    for (const TAction& action : got) trace.push_back(Describe(action));
    actions = got;
  };
  record(actions);
  std::size_t next = 0;
  while (!session.Done() && !actions.empty() && IsCommand(actions.back())) {
    if (!IsReceive(actions.back())) {
      const auto* page = std::get_if<TSendPage>(&actions.back());
      if (page && page->Settings.Ecm)
        record(session.Handle(TPageTaken{page->Page < pages.size() ? pages[page->Page] : ""}));
      else
        record(session.Handle(TCommandDone{TResult::Ok}));
      continue;
    }
    if (next >= moves.size()) break;
    const TMove& move = moves[next++];
    if (const auto* frames = std::get_if<TFrames>(&move)) {
      for (std::size_t i = 0; i < frames->Frames.size(); ++i) {
        if (i > 0 && (actions.empty() || !IsReceive(actions.back()))) {
          ADD_FAILURE() << "frame " << i << " of a group came when none was asked for";
          return trace;
        }
        record(session.Handle(TFrameReceived{frames->Frames[i]}));
      }
    } else {
      std::visit(
          [&](const auto& event) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(event)>, TFrames>)
              record(session.Handle(TEvent{event}));
          },
          move);
    }
  }
  EXPECT_EQ(next, moves.size()) << "moves left over";
  return trace;
}

// The lines that start with one of the prefixes, in their order.
inline std::vector<std::string> Only(const std::vector<std::string>& trace,
                                     const std::vector<std::string>& prefixes) {
  std::vector<std::string> lines;
  for (const std::string& line : trace)
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line);
        break;
      }
  return lines;
}

inline const std::vector<TRate>& AllRates() {
  static const std::vector<TRate> rates{TRate::V17_14400,  TRate::V17_12000, TRate::V17_9600,
                                        TRate::V29_9600,   TRate::V17_7200,  TRate::V29_7200,
                                        TRate::V27ter4800, TRate::V27ter2400};
  return rates;
}

inline TFrame Frame(std::uint8_t fcf, std::vector<std::uint8_t> info = {}, bool final = true) {
  return TFrame{fcf, std::move(info), final};
}

inline TTimerExpired Expire(TTimer timer) {
  return TTimerExpired{timer};
}

}  // namespace zqv::t30::testing
