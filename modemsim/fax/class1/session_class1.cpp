#include <algorithm>
#include <utility>

#include "modemsim/session/modem_session.h"

// Service class 1 and 1.0: the T.31 commands, ATD, ATA and ATH go to the T.31 modem, which
// answers them itself and takes the terminal's data phases; the session keeps the rest of
// the command set, the class listing and the pace of the line.

namespace zqv::sim {

std::span<const CommandEntry<ModemSession::Handler>> ModemSession::Class1Commands() {
  using S = ModemSession;
  static constexpr Handler dialect = [](S& s, Turn& t) {
    return s.Run(s.V253() ? V253Commands() : HashCommands(), t);
  };
  static constexpr Handler modem = [](S& s, Turn& t) { return s.Class1Command(t); };
  static constexpr Handler selectClass = [](S& s, Turn& t) {
    const Outcome outcome = s.Run(s.V253() ? V253Commands() : HashCommands(), t);
    if (outcome == Outcome::Ok && t.command.value.starts_with("=") && t.command.value != "=?")
      s.Class1Setting("AT+FCLASS" + t.command.value + "\r", t.now);
    return outcome;
  };
  // ATH and ATZ put the modem on hook and end the far end's call; the session answers.
  static constexpr Handler onHook = [](S& s, Turn& t) {
    s.Class1Setting("ATH\r", t.now);
    s.EndClass1Line();
    return s.Run(s.V253() ? V253Commands() : HashCommands(), t);
  };
  static const CommandEntry<Handler> table[] = {
      {Match::Name, "D", modem},
      {Match::Name, "A", modem},
      {Match::Name, "H", onHook},
      {Match::Name, "Z", onHook},
      {Match::Name, "+FCLASS", selectClass},
      {Match::Name, "#CLS", selectClass},
      {Match::Prefix, "+F", modem},
      {Match::Any, "", dialect},
  };
  return table;
}

ModemSession::Outcome ModemSession::Class1Command(Turn& turn) {
  // The modem answers from here on; what the line said before goes first.
  if (!turn.info.empty()) AnswerNow(std::exchange(turn.info, {}), turn.now);
  class1Now_ = turn.now + scenario_.commandDelay;
  const std::string line = "AT" + turn.command.name + turn.command.value + "\r";
  class1_->FromTerminal(line);
  SyncClass1Mode();
  StartClass1Line(turn.now);
  return Outcome::Done;
}

void ModemSession::Class1Setting(const std::string& line, Clock::time_point now) {
  if (!class1_) {
    class1_ = std::make_unique<Class1Line>(
        [this](std::string_view bytes) {
          if (class1Quiet_ || scenario_.silent || bytes.empty()) return;
          Log(LogEntry::Kind::Answer, std::string(bytes));
          Send(std::string(bytes), class1Now_);
        },
        [this](Class1Line::Control control) { Class1Control(control, class1Now_); },
        [this](const std::string& event) {
          Log(LogEntry::Kind::Event, event);
          RecordClass1Call();
        });
  }
  class1Now_ = now;
  class1Quiet_ = true;
  class1_->FromTerminal(line);
  class1Quiet_ = false;
}

void ModemSession::Class1Control(Class1Line::Control control, Clock::time_point now) {
  using Control = Class1Line::Control;
  if (control == Control::HangUp) {
    // Called from inside the modem: the far end goes once it has returned.
    timers_.Add(now, [this](Clock::time_point) { EndClass1Line(); });
    return;
  }
  const bool dialing = control == Control::Dial;
  if (dialing) {
    ++record_.dials;
  } else {
    ++record_.answeredCalls;
    if (incoming_) {
      // The call ringing, or taken as a voice call, is a fax machine's from here on.
      incoming_->answered = true;
      incoming_->faxAnswered = true;
    }
  }
  ringing_ = false;
  inVoiceCall_ = false;
  const milliseconds delay = dialing ? scenario_.faxDial.delay : scenario_.answer.delay;
  const std::filesystem::path& file =
      dialing ? scenario_.class1.receiveFile : scenario_.class1.sendFile;
  timers_.Add(now + delay, [this, dialing, file](Clock::time_point due) {
    if (!class1_) return;
    class1Now_ = due;
    if (file.empty()) {
      // Nobody there to take or give a fax.
      Log(LogEntry::Kind::Event, dialing ? "no fax machine answers" : "no fax machine calls");
      Answer(kNoCarrier, due);
      class1_->NoAnswer();
      return;
    }
    Log(LogEntry::Kind::Event, dialing ? "far end answers" : "far end calls");
    record_.class1Calls.push_back({});
    class1_->Connect(!dialing, scenario_.class1);
    RecordClass1Call();
    inFaxCall_ = true;
    class1OffHook_ = true;
    StartClass1Line(due);
    SyncClass1Mode();
  });
}

void ModemSession::StartClass1Line(Clock::time_point now) {
  if (class1Timer_ || !class1_ || (!class1OffHook_ && !class1_->Busy())) return;
  class1Start_ = now;
  class1Blocks_ = 0;
  class1Timer_ = timers_.Add(now, [this](Clock::time_point t) { Class1Tick(t); });
}

bool ModemSession::Class1LineRuns() const {
  return class1_ && (class1OffHook_ || class1_->Busy());
}

void ModemSession::Class1Tick(Clock::time_point) {
  class1Timer_.reset();
  if (!Class1LineRuns()) return;
  const auto period = std::chrono::microseconds(20000) / std::max(1, scenario_.class1.lineSpeed);
  const Clock::time_point now = Clock::now();
  // Catch up with the line when late, but never run away with a long burst.
  for (int i = 0; i < 25 && class1Start_ + class1Blocks_ * period <= now && Class1LineRuns(); ++i) {
    class1Now_ = class1Start_ + class1Blocks_ * period;
    class1_->RunBlock();
    ++class1Blocks_;
  }
  SyncClass1Mode();
  if (Class1LineRuns()) {
    class1Timer_ = timers_.Add(class1Start_ + class1Blocks_ * period,
                               [this](Clock::time_point t) { Class1Tick(t); });
  }
}

void ModemSession::TakeClass1Bytes(Clock::time_point now) {
  SyncClass1Mode();
  if (mode_ != Mode::Class1Data) return;
  class1Now_ = now;
  std::size_t taken = 0;
  constexpr std::size_t kChunk = 256;
  while (taken < pending_.size() && class1_->DataMode() && class1_->ReadyForData()) {
    const std::size_t n = std::min(kChunk, pending_.size() - taken);
    class1_->FromTerminal(std::string_view(pending_).substr(taken, n));
    taken += n;
  }
  pending_.erase(0, taken);
  SyncClass1Mode();
}

void ModemSession::SyncClass1Mode() {
  if (!class1_) return;
  if (mode_ == Mode::Command && class1_->DataMode()) {
    mode_ = Mode::Class1Data;
  } else if (mode_ == Mode::Class1Data && !class1_->DataMode()) {
    mode_ = Mode::Command;
  }
}

void ModemSession::RecordClass1Call() {
  if (class1_ && class1_->Call() && !record_.class1Calls.empty())
    record_.class1Calls.back() = *class1_->Call();
}

void ModemSession::EndClass1Line() {
  if (!class1_) return;
  RecordClass1Call();
  if (class1_->InCall()) Log(LogEntry::Kind::Event, "far end gone");
  class1_->Disconnect();
  class1OffHook_ = false;
  inFaxCall_ = false;
  if (class1Timer_) timers_.Cancel(*class1Timer_);
  class1Timer_.reset();
  SyncClass1Mode();
}

}  // namespace zqv::sim
