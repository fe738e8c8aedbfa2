#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "modemsim/command_line.h"
#include "modemsim/deadline.h"
#include "modemsim/dle.h"
#include "modemsim/output_queue.h"
#include "modemsim/recording.h"
#include "modemsim/script.h"
#include "modemsim/voice_frames.h"

namespace zqv::sim {

// The modem's side of the line as a state machine: bytes from the terminal and the passing of
// time go in, bytes for the terminal come out through the output queue. Single-threaded; the
// SimModem runs it on its thread under its lock.
class ModemSession {
 public:
  ModemSession(Scenario& scenario, Script& script, Recording& record, OutputQueue& out,
               const LogFn& log);

  void OnInput(std::string_view bytes, Clock::time_point now);
  void RunTimers(Clock::time_point now);
  // Starts actions scripted for now; the SimModem calls it whenever the script changed.
  void ScriptChanged(Clock::time_point now);
  // The next time the session has something to do, given the time its input allowance was
  // taken at (so that a wait for the line to take more bytes is never missed).
  std::optional<Clock::time_point> NextTimer(Clock::time_point now) const;
  // How many more bytes the session takes from the terminal now; 0 stops reading.
  std::size_t InputAllowance(Clock::time_point now) const;
  void OnVanished();

 private:
  enum class Mode { Command, VoiceTransmit, VoiceReceive, FaxPage, Gone };
  enum class Outcome { Ok, Error, Done };  // Done: the command answers for itself

  // Input, by mode; each takes what it can of pending_ and leaves the rest.
  void Pump(Clock::time_point now);
  void TakeCommandBytes(Clock::time_point now);
  void TakeTransmitBytes(Clock::time_point now);
  void TakeReceiveBytes(Clock::time_point now);
  void TakePageBytes(Clock::time_point now);

  // Output.
  void Answer(std::string text, Clock::time_point due);  // a result: delay and faults apply
  void AnswerNow(std::string text, Clock::time_point now) {
    Answer(std::move(text), now + scenario_.commandDelay);
  }
  void Send(std::string bytes, Clock::time_point due) { out_.Push(std::move(bytes), due); }
  void Log(LogEntry::Kind kind, std::string text) const;

  // Scripted moments and actions.
  void Fire(Anchor anchor, Clock::time_point now);
  void RunAction(const Action& action, Clock::time_point now);

  // Commands (session_commands.cpp).
  void ExecuteLine(const std::string& line, Clock::time_point now);
  static bool AnswersForItself(const std::string& name);
  Outcome Execute(const AtCommand& command, std::string& info, Clock::time_point now);
  Outcome SelectClass(const std::string& value, std::string& info);
  Outcome Parameter(const AtCommand& command, std::string& info);
  void Reset();

  // Calls.
  void PlaceCall(bool dialing, Clock::time_point now);
  void CallAnswered(bool dialing, const std::string& text, Clock::time_point now);
  void AbandonCall(Clock::time_point now);
  bool FaxClass() const { return class_ == "2" || class_ == "2.0"; }

  // Voice (session_voice.cpp).
  Outcome StartTransmit(Clock::time_point now);
  void TransmitTick(Clock::time_point due);
  void PlayFrame(Clock::time_point now);
  void StartPlaying(Clock::time_point now);
  void EndTransmit(Clock::time_point now);
  Outcome StartReceive(Clock::time_point now);
  void ReceiveTick(Clock::time_point due);
  void EndReceive(Clock::time_point now);

  // Fax (session_fax.cpp).
  std::string FaxDialAnswer() const;
  // The session parameters in a dial's answer (+FCS: or +FDCS:), or the modem's own.
  static std::string FaxSession(const std::string& answer);
  Outcome StartPage(Clock::time_point now);
  void EndPage(char code, Clock::time_point now);
  Outcome PageEnd(const std::string& value, std::string& info);
  // Page bytes the line has carried by then, at the session's bit rate; paced pages only.
  std::size_t PageBytesDue(Clock::time_point now) const;
  Clock::time_point PageTimeOf(std::size_t bytes) const;  // when that many are due

  Scenario& scenario_;
  Script& script_;
  Recording& record_;
  OutputQueue& out_;
  const LogFn& log_;
  TimerList timers_;

  Mode mode_ = Mode::Command;
  std::string pending_;  // read from the terminal, not yet taken
  std::string line_;     // the command line so far, exactly as received
  bool echo_ = true;
  std::string class_ = "0";
  std::map<std::string, std::string> parameters_;  // +F, #V and S settings by name
  bool inVoiceCall_ = false;
  bool inFaxCall_ = false;
  bool ringing_ = false;
  bool callPending_ = false;  // an answer to ATD or ATA still to come (or never)
  TimerList::Id callTimer_ = 0;

  DleDecoder decoder_;
  // Voice transmit.
  std::optional<GsmCodec> decoderState_;
  std::string playBuffer_;       // decoded, not yet played
  bool transmitClosed_ = false;  // DLE ETX has come
  bool playing_ = false;
  std::optional<Clock::time_point> lastFrame_;
  std::optional<TimerList::Id> tick_;
  // Voice receive.
  std::size_t receivePos_ = 0;
  std::string silence_;
  // Fax.
  std::string faxSession_ = kFaxCapabilities;  // as reported by the dial
  int pageBytesPerSecond_ = 0;                 // 0: page data taken as fast as it comes
  Clock::time_point pageStart_;
  std::size_t pageTaken_ = 0;
};

}  // namespace zqv::sim
