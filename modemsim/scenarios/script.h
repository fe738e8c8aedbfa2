#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "modemsim/scenarios/scenario.h"

namespace zqv::sim {

struct ScriptedAction {
  Anchor anchor = Anchor::Now;
  milliseconds after{0};
  Action action;
};

// Per-call outcomes and pending actions, consumed as the calls and moments come.
struct Script {
  std::deque<CallPlan> dials;           // the next ATDs
  std::deque<CallPlan> answers;         // the next ATAs
  std::deque<std::string> pageAnswers;  // the status texts after the next fax pages
  std::deque<IncomingCall> calls;       // incoming calls still to come, in order
  std::vector<ScriptedAction> actions;
  AnswerFault fault;
  bool stalled = false;
  bool vanish = false;
};

// What the modem saw and did, as it happens (for the program's log).
struct LogEntry {
  enum class Kind { Command, Answer, Event };
  Kind kind = Kind::Event;
  std::string text;
};
using LogFn = std::function<void(const LogEntry&)>;

}  // namespace zqv::sim
