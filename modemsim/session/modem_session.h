#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "modemsim/fax/class1/class1_line.h"
#include "modemsim/scenarios/script.h"
#include "modemsim/session/command_line.h"
#include "modemsim/session/dispatch_table.h"
#include "modemsim/transport/deadline.h"
#include "modemsim/transport/dle.h"
#include "modemsim/transport/output_queue.h"
#include "modemsim/voice/codecs.h"
#include "modemsim/voice/recording.h"
#include "modemsim/voice/voice_frames.h"
#include "modemsim/voice/waveform_coder.h"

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
  // A modem wedged after its scenario's count of commands, until its port is opened anew.
  bool Wedged() const { return wedged_; }
  void PortReopened();
  // Plugged in again after vanishing: a modem just powered on, in command mode.
  void OnReturned(Clock::time_point now);

 private:
  enum class Mode { Command, VoiceTransmit, VoiceReceive, FaxPage, FaxReceive, Class1Data, Gone };
  enum class Outcome { Ok, Error, Done };  // Done: the command answers for itself

  // Input, by mode; each takes what it can of pending_ and leaves the rest.
  void Pump(Clock::time_point now);
  void TakeCommandBytes(Clock::time_point now);
  void TakeTransmitBytes(Clock::time_point now);
  void TakeReceiveBytes(Clock::time_point now);
  void TakePageBytes(Clock::time_point now);
  void TakeFaxReceiveBytes(Clock::time_point now);
  void TakeClass1Bytes(Clock::time_point now);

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

  // Commands (session_commands.cpp): each set is a table of {command, handler}.
  struct Turn {
    const AtCommand& command;
    std::string& info;  // what the line answers before its final result
    Clock::time_point now;
  };
  using Handler = Outcome (*)(ModemSession&, Turn&);
  static std::span<const CommandEntry<Handler>> HashCommands();
  static std::span<const CommandEntry<Handler>> V253Commands();  // session_v253.cpp
  Outcome Run(std::span<const CommandEntry<Handler>> table, Turn& turn) {
    return FindCommand(table, turn.command.name)(*this, turn);
  }
  void ExecuteLine(const std::string& line, Clock::time_point now);
  static bool AnswersForItself(const std::string& name);
  Outcome Execute(const AtCommand& command, std::string& info, Clock::time_point now);
  Outcome SelectClass(const std::string& value, std::string& info);
  Outcome Register(const std::string& value, std::string& info);  // ATSn=v, ATSn?
  Outcome Parameter(const AtCommand& command, std::string& info);
  Outcome CallerIdSetting(const std::string& value, std::string& info);
  Outcome Country(const std::string& value, std::string& info);  // +GCI
  // ATI, +GMI and the fax class names (session_identity.cpp).
  Outcome Identify(const AtCommand& command, std::string& info);
  // AT+IFC and what it does to the line (session_flow.cpp).
  Outcome FlowSetting(const std::string& value, std::string& info);
  std::size_t FifoBytes() const;  // the transmit FIFO in the active codec's bytes
  void FillFifo(char byte, std::size_t count, Clock::time_point now);
  void FifoDrained(Clock::time_point now);
  // DC1 and DC3 from the terminal, when they hold the modem's output: taken out of pending_.
  void TakeFlowBytes();
  void Reset();
  bool V253() const { return scenario_.dialect == Dialect::V253; }

  // The V.253 command set (session_v253.cpp).
  Outcome SelectCodec(const std::string& value, std::string& info);
  Codec DefaultCodec() const;
  Codec ActiveCodec() const { return V253() ? codec_ : Codec::Gsm; }

  // Calls.
  void PlaceCall(bool dialing, Clock::time_point now);
  void CallAnswered(bool dialing, const std::string& text, Clock::time_point now);
  void AbandonCall(Clock::time_point now);
  bool FaxClass() const { return class_ == "2" || class_ == "2.0"; }
  bool Class2() const { return class_ == "2"; }  // the pre-standard class, its own words

  // Incoming calls (session_calls.cpp).
  void StartNextCall(Clock::time_point now);
  void BeginIncoming(Clock::time_point now);
  void RingIncoming(int serial, int ring, Clock::time_point now);
  void SendCallerId(const CallerId& id, Clock::time_point now);  // when reporting is on
  void WaitingCaller(int serial, Clock::time_point now);         // call waiting's report
  bool Ringing(int serial) const;
  void IncomingAnswered(Clock::time_point now);
  void IncomingPlayStarted(Clock::time_point now);
  void EndIncoming();
  // What a receive sends: the caller's voice (or the scenario's), and the code after it.
  void PrepareReceiveVoice();

  // Voice (session_voice.cpp).
  Outcome StartTransmit(Clock::time_point now);
  void TransmitTick(Clock::time_point due);
  void PlayFrame(Clock::time_point now);
  void StartPlaying(Clock::time_point now);
  void EndTransmit(Clock::time_point now);
  Outcome StartReceive(Clock::time_point now);
  void ReceiveTick(Clock::time_point due);
  void EndReceive(Clock::time_point now);
  void SendCode(char code, Clock::time_point due);  // with DTMF markers where asked

  // Fax (session_fax.cpp).
  std::string LocalFaxCapabilities() const;  // what the modem's +FCC and +FIS allow
  std::string FaxDialAnswer() const;
  // The far end's capabilities in a dial's answer (+FIS:, +FDIS:, or a session report), or
  // the scenario's.
  std::string RemoteCapabilities(const std::string& answer) const;
  // Page bytes a second the line carries now, in the scenario's time; 0 when not paced.
  int PacedBytesPerSecond() const;
  Outcome StartPage(Clock::time_point now);
  void EndPage(char code, Clock::time_point now);
  // The status of the page just sent and OK; after the last, the call's end as well.
  std::string PageStatus(bool last);
  Outcome PageEnd(const std::string& value, std::string& info, Clock::time_point now);
  Outcome EndFaxSession(std::string& info);  // AT+FK, AT+FKS
  void DropHangupReport() {                  // the terminal hung up first
    if (hangupReport_ != 0) timers_.Cancel(hangupReport_);
    hangupReport_ = 0;
  }
  // Page bytes the line has carried by then, at the session's bit rate; paced pages only.
  std::size_t PageBytesDue(Clock::time_point now) const;
  Clock::time_point PageTimeOf(std::size_t bytes) const;  // when that many are due

  // An incoming fax (session_fax_receive.cpp).
  bool FaxCaller() const;  // the incoming call is a fax machine still on the line
  std::string FaxAnswerText() const;
  void FaxCallAnswered();
  void CallingTone(int serial, Clock::time_point now);
  Outcome StartFaxReceive(Clock::time_point now);
  void SendFaxPage(Clock::time_point now);  // once the terminal's DC2 came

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
  bool verbose_ = true;  // ATV; only the V.253 set reframes its answers
  bool quiet_ = false;   // ATQ
  FlowControl flow_;     // AT+IFC
  bool xoffSent_ = false;
  Codec codec_ = Codec::Linear8u;
  bool callerIdOn_ = false;
  int commandsTaken_ = 0;
  int linesTaken_ = 0;          // every command line, for vanishAfter
  std::string country_ = "B5";  // +GCI, kept across ATZ as a modem's country is
  bool wedged_ = false;
  std::string class_ = "0";
  std::map<std::string, std::string> parameters_;  // +F, #V and S settings by name
  bool inVoiceCall_ = false;
  bool inFaxCall_ = false;
  bool ringing_ = false;
  bool callPending_ = false;  // an answer to ATD or ATA still to come (or never)
  TimerList::Id callTimer_ = 0;

  DleDecoder decoder_;
  bool afterDlePair_ = false;  // the last thing decoded was DLE DLE (see endAfterDlePair)
  // Voice transmit.
  std::optional<GsmCodec> decoderState_;
  std::optional<WaveformCoder> waveform_;      // the other codecs, both directions
  std::size_t periodBytes_ = kVoiceFrameSize;  // voice bytes played or sent per frame period
  std::string playBuffer_;                     // decoded, not yet played
  bool transmitClosed_ = false;                // DLE ETX has come
  bool playing_ = false;
  std::optional<Clock::time_point> lastFrame_;
  std::optional<TimerList::Id> tick_;
  // Voice receive.
  std::size_t receivePos_ = 0;
  std::string receiveData_;                 // GSM: the frames this receive sends, then silence
  std::vector<std::int16_t> receiveAudio_;  // other codecs: the audio it encodes as it goes
  std::string silence_;                     // one GSM frame of silence
  char receiveEndCode_ = 0;  // sent once receiveData_ has gone, receiveEndAfter_ later
  milliseconds receiveEndAfter_{0};
  // Class 1 (session_class1.cpp): the T.31 modem and its far end.
  bool Class1() const { return class_ == "1" || class_ == "1.0"; }
  static std::span<const CommandEntry<Handler>> Class1Commands();
  Outcome Class1Command(Turn& turn);  // handed to the T.31 modem, which answers
  void Class1Setting(const std::string& line, Clock::time_point now);  // its answer dropped
  void Class1Control(Class1Line::Control control, Clock::time_point now);
  void StartClass1Line(Clock::time_point now);  // the line's time runs while it is needed
  bool Class1LineRuns() const;
  void Class1Tick(Clock::time_point now);
  void SyncClass1Mode();
  void RecordClass1Call();
  void EndClass1Line();
  std::unique_ptr<Class1Line> class1_;
  Clock::time_point class1Now_;  // when what the modem says now goes out
  bool class1Quiet_ = false;     // drop what it says (a setting the session answers)
  std::optional<TimerList::Id> class1Timer_;
  Clock::time_point class1Start_;
  long long class1Blocks_ = 0;  // blocks of audio run since the line went off hook
  bool class1OffHook_ = false;

  // The incoming call in progress.
  struct ActiveCall {
    IncomingCall call;
    int serial = 0;
    bool answered = false;
    bool gone = false;          // hung up
    bool greetingSeen = false;  // its first play has begun
    bool faxAnswered = false;   // taken in class 2.0
    std::size_t faxPagesDone = 0;
  };
  std::optional<ActiveCall> incoming_;
  bool callScheduled_ = false;
  int callSerial_ = 0;
  // Fax.
  std::string faxRemote_ = kFaxCapabilities;   // the far end's capabilities (its DIS)
  std::string faxSession_ = kFaxCapabilities;  // the session settled on
  bool sessionReported_ = false;               // the first AT+FDT has reported it
  int lastPageLines_ = 1;                      // in the page just sent
  TimerList::Id hangupReport_ = 0;             // class 2: the end of the call, still to report
  int pageBytesPerSecond_ = 0;                 // 0: page data taken as fast as it comes
  Clock::time_point pageStart_;
  std::size_t pageTaken_ = 0;
};

}  // namespace zqv::sim
