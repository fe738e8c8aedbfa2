#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modemsim/fax/class1/class1_settings.h"

struct t31_state_s;
struct fax_state_s;

namespace zqv::sim {

// A class 1 modem (spandsp's T.31 emulation) and, once a call is up, the fax machine at the
// other end of its line (spandsp's audio T.30 terminal), joined back to back: each block of
// audio one sends is what the other hears. Single-threaded; nothing here waits or keeps time:
// the owner runs the line a block at a time at the pace it chooses.
class Class1Line {
 public:
  // What the modem does that its owner carries out.
  enum class Control { Dial, Answer, HangUp };
  using OutputFn = std::function<void(std::string_view)>;  // bytes for the terminal
  using ControlFn = std::function<void(Control)>;
  using EventFn = std::function<void(const std::string&)>;  // the far end's frames, for a log

  static constexpr int kBlockSamples = 160;  // 20 ms of line audio

  Class1Line(OutputFn output, ControlFn control, EventFn event);
  ~Class1Line();
  Class1Line(const Class1Line&) = delete;
  Class1Line& operator=(const Class1Line&) = delete;

  // Command lines and data from the terminal, as they came.
  void FromTerminal(std::string_view bytes);
  // Whether the modem takes the terminal's bytes as data (HDLC frames, page data) rather than
  // as commands, and whether it has room for more of them.
  bool DataMode() const;
  bool ReadyForData() const { return ready_; }
  // Whether the modem is in the middle of something the line's time must run for (a data
  // phase, a wait for silence, a result still to come).
  bool Busy() const;

  // A far end on the line: answering a dial (it receives) or calling in (it sends).
  void Connect(bool farEndCalls, const Class1Settings& settings);
  void NoAnswer();  // back on hook, quietly: the call never came about
  void Ring();      // RING to the terminal for an incoming call
  void Disconnect();
  bool InCall() const { return far_ != nullptr; }
  // Exchanges one block of audio each way.
  void RunBlock();
  // What the far end of the current (or last) call did.
  const std::optional<Class1Call>& Call() const { return call_; }

 private:
  struct T31Free {
    void operator()(t31_state_s* s) const;
  };
  struct FaxFree {
    void operator()(fax_state_s* s) const;
  };
  struct Hooks;  // spandsp's callbacks
  friend struct Hooks;
  void FarEndFrame(bool incoming, std::uint8_t fcf);
  void SendFarFrame(const std::uint8_t* msg, int len);
  void ReceiveFarFrame(const std::uint8_t* msg, int len, int ok);
  void HookFarReceive();
  void Note(const std::string& entry);  // a frame in the call's record and the log

  OutputFn output_;
  ControlFn control_;
  EventFn event_;
  std::unique_ptr<t31_state_s, T31Free> modem_;
  std::unique_ptr<fax_state_s, FaxFree> far_;
  Class1Settings settings_;
  std::optional<Class1Call> call_;
  bool ready_ = true;  // the modem's flow control towards the terminal
  // Faults the far end still has to play.
  int trainingsToSpoil_ = 0;
  bool spoiling_ = false;  // a training it is told to refuse is on the line
  int rtnToSend_ = 0;
  int framesSent_ = 0;
  // The far end's own way of sending a frame, which its faults wrap.
  void (*farSend_)(void*, const std::uint8_t*, int) = nullptr;
  void* farSendUser_ = nullptr;
  // And its way of taking in a frame, which the spoilt data frames wrap.
  void (*farReceive_)(void*, const std::uint8_t*, int, int) = nullptr;
  void* farReceiveUser_ = nullptr;
  int dataFramesReceived_ = 0;
};

}  // namespace zqv::sim
