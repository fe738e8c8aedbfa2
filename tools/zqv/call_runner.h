#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/zqv/console.h"
#include "tools/zqv/far_end.h"
#include "tools/zqv/message_pump.h"
#include "tools/zqv/steps.h"
#include "zqv/zqv.h"

namespace zqv::cli {

// Runs a call's steps one after the other through one component, on the thread that made it,
// and prints what the modem answers and how each step ended.
class CallRunner {
 public:
  struct Outcome {
    enum class End { Done, StepFailed, Interrupted };
    End end = End::Done;
    std::size_t step = 0;  // the failed or interrupted step, counted from 1
    int signal = 0;
    std::string error;  // why the failed step failed, when the component or a throw said it
  };

  // Makes the component, set up for the port; called again when the way out needs a fresh one.
  using MakeModem = std::function<std::unique_ptr<zqv::TZQV>()>;

  CallRunner(MakeModem makeModem, Console& console, MessagePump& pump, FarEnd* farEnd);

  Outcome Run(const std::vector<Step>& steps);
  // On the way out: ends a request that still runs, hangs up a call that may be up and closes
  // the port. A second signal cuts it short; the component's end then closes the port.
  void Finish();

  // Modem responses, rings and step lines go to stderr instead of stdout (answer-machine:
  // stdout holds its own lines).
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // From now on, step lines name this call and number its steps from 1 across Run calls.
  void SetCall(int call) {
    call_ = call;
    stepsOfCall_ = 0;
  }
  // The component, to read what the last step left (the caller, the port).
  const zqv::TZQV& Modem() const { return *modem_; }

 private:
  enum class Await { Completed, TimedOut, Interrupted };
  // A data transfer in progress, for the progress line and stop-after.
  struct Transfer {
    std::string label;
    std::chrono::milliseconds expected{0};
    std::optional<std::int32_t> stopAfterMs;
  };
  struct StepResult {
    bool ok = false;
    Await end = Await::Completed;
    std::optional<std::string> error;  // the component's text for a failed fax or open
    bool threw = false;                // the step ended in an exception, `error` its text
  };

  // Makes a fresh component in place of the current one, which ends with what it still runs.
  void Attach();
  StepResult RunStep(const Step& step, std::optional<std::int32_t> stopAfterMs);
  StepResult Fax(const Step& step, std::optional<std::int32_t> stopAfterMs);
  StepResult WaitRing(const Step& step);
  // The PDF of the fax just received, besides its TIFF.
  void WritePdf(StepResult& result);
  StepResult FaxReceive(const Step& step);
  // Answers the call as a fax and takes its pages into step.files.
  StepResult AnswerFax(const Step& step);
  StepResult Record(const Step& step);
  // A receive that succeeded but published no file failed after all.
  void NoteUnwritten(const Step& step, StepResult& result);
  void Print(const std::string& line);
  // Posts one request and pumps until it completes; limitMs is the longest the operation may
  // take on the layer's time scale.
  Await Request(const std::function<void()>& post, std::int64_t limitMs,
                const Transfer* transfer = nullptr);
  bool Succeeded() const { return modem_->LastError() == 0; }
  // After an open: why it failed, a warning about a refused init string, what it settled on.
  void ReportOpen(StepResult& result);
  void Report(std::size_t number, const Step& step, const StepResult& result);

  MakeModem makeModem_;
  std::unique_ptr<zqv::TZQV> modem_;
  Console& console_;
  MessagePump& pump_;
  FarEnd* farEnd_;
  std::size_t requested_ = 0;
  std::size_t completed_ = 0;
  int rings_ = 0;
  std::optional<Clock::time_point> lastRing_;
  int callRings_ = 0;  // rings of the call that rings now
  bool quiet_ = false;
  int call_ = 0;                  // the call step lines name, 0 for none
  std::size_t stepsOfCall_ = 0;   // steps run since SetCall
  bool responded_ = false;        // some response text came during the current step
  bool heardModem_ = false;       // some response text came since the component was made
  std::string stepResponses_;     // what the modem answered during the current step
  bool callUp_ = false;           // a call was placed and not hung up since
  bool transferRunning_ = false;  // the request still running is a play or fax page
  std::optional<Clock::time_point> transferStart_;  // the CONNECT of the current transfer
};

}  // namespace zqv::cli
