#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "modemsim/scenarios/scenario.h"
#include "modemsim/scenarios/script.h"
#include "modemsim/session/modem_session.h"
#include "modemsim/transport/output_queue.h"
#include "modemsim/transport/pty_peer.h"
#include "modemsim/transport/unique_fd.h"
#include "modemsim/voice/recording.h"

namespace zqv::sim {

struct PortOptions {
  std::filesystem::path portsDir;  // empty: not registered as a COM name
  int comNumber = 1;
};

// A simulated voice/fax modem on a pseudo-terminal, running on a thread of its own from
// construction to destruction. Every member may be called from any thread. The log function,
// if any, runs on the modem's thread.
class SimModem {
 public:
  explicit SimModem(Scenario scenario = {}, PortOptions port = {}, LogFn log = {});
  ~SimModem();
  SimModem(const SimModem&) = delete;
  SimModem& operator=(const SimModem&) = delete;

  // The terminal the modem is on now: another one once it has come back after vanishing.
  std::string DevicePath() const;
  const std::filesystem::path& PortLink() const { return portLink_; }

  // Scripting, before or during a call.
  void QueueDial(CallPlan plan);           // the next ATD; later ones get the scenario's
  void QueueAnswer(CallPlan plan);         // the next ATA likewise
  void QueuePageAnswer(std::string text);  // status after the next fax page
  void QueueCall(IncomingCall call);       // an incoming call after those queued before it
  void At(Anchor anchor, milliseconds after, Action action);
  void SendCodes(std::string codes, Anchor anchor = Anchor::Now,
                 milliseconds after = milliseconds(0), milliseconds gap = milliseconds(0));
  void Ring(int count = 1, milliseconds interval = milliseconds(20));
  void SetAnswerFault(AnswerFault fault);
  void StallReading(bool stalled);  // holds from the return of the call
  void Vanish();                    // unplugs the modem; returns once it is gone
  void Update(const std::function<void(Scenario&)>& change);

  // Inspection.
  Recording Snapshot() const;
  std::vector<std::string> CommandLines() const;
  // Blocks until `done` holds for what was recorded, or the timeout; returns whether it held.
  bool WaitUntil(const std::function<bool(const Recording&)>& done, milliseconds timeout) const;
  // The `occurrence`-th command line that starts with `prefix` (leading LF and blanks aside).
  std::optional<std::string> WaitForCommand(std::string_view prefix, milliseconds timeout,
                                            int occurrence = 1) const;
  bool WaitForTransmitEnd(milliseconds timeout, int count = 1) const;
  bool WaitForReceiveEnd(milliseconds timeout, int count = 1) const;
  bool WaitForPage(milliseconds timeout, int count = 1) const;
  // Until the modem has sent `text` (its answers, echo and data all count) `count` times.
  bool WaitForOutput(std::string_view text, milliseconds timeout, int count = 1) const;

 private:
  void Run();
  void Wake() const;
  template <typename Fn>
  void Change(Fn&& fn) {
    {
      std::lock_guard lock(mu_);
      fn();
    }
    Wake();
  }

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  Scenario scenario_;
  Script script_;
  Recording record_;
  OutputQueue out_;
  LogFn log_;
  PortOptions port_;
  std::unique_ptr<PtyPeer> peer_;
  // Opened before a modem that will come back vanishes, so that its terminal gets another name.
  std::unique_ptr<PtyPeer> spare_;
  std::filesystem::path portLink_;
  std::optional<Clock::time_point> returnAt_;
  ModemSession session_;
  UniqueFd wake_;
  bool stopping_ = false;
  bool wedgeMarked_ = false;  // the line settings carry the wedged modem's mark
  std::thread thread_;
};

}  // namespace zqv::sim
