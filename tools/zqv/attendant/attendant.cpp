/*
 * Screens incoming calls on one modem or on several at once. RunAttendant loads the settings,
 * opens a log connection per line and, if asked, the web page, all before the first call; then
 * each line loops through its calls in its own Line object. For a call, Take refreshes the
 * settings, picks an action by the rules and carries it out, and Ended completes the same record,
 * logs it and sends the notices. Lines share only SharedSettings, behind a mutex, and LinesEnding,
 * which holds each finished line until the rest have finished. Whatever makes the settings
 * unusable travels as a thrown Unusable.
 */
#include "tools/zqv/attendant/attendant.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tools/zqv/answer_machine.h"
#include "tools/zqv/attendant/attendant_settings.h"
#include "tools/zqv/attendant/call_log_store.h"
#include "tools/zqv/attendant/call_notice.h"
#include "tools/zqv/attendant/local_time.h"
#include "tools/zqv/attendant/raise_again.h"
#include "tools/zqv/attendant/reload_signal.h"
#include "tools/zqv/attendant/web_page.h"
#include "tools/zqv/exit_status.h"
#include "tools/zqv/media_files.h"
#include "tools/zqv/samples_folder.h"
#include "tools/zqv/voice_conversion.h"
#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;
using End = CallRunner::Outcome::End;
using Scratch = std::function<fs::path()>;

// Given to the hook and to the webhook separately. They run one after the other, so a call with
// both is allowed 20 seconds in all.
constexpr std::chrono::milliseconds kNoticeLimit{10000};

// Settings the attendant cannot work by: why, and the exit status for it at the start.
struct Unusable {
  std::string why;
  // Used only when the start fails. A failed reload prints the reason and drops the status, so 0
  // is good enough there.
  int status;
};

Step MakeStep(StepKind kind) {
  Step step;
  step.kind = kind;
  return step;
}

// Each audio file checked and made into voice data the component plays.
void PrepareAudio(AttendantSettings& s, bool simulate, Console& console, const Scratch& scratch) {
  // Replaces each path in place, so afterwards the settings name what the component plays and no
  // longer the file the user gave. An empty path means the sound is not set and stays empty, which
  // Gate relies on to tell whether there is a prompt.
  for (std::string* file : {&s.machine.greeting, &s.prompt, &s.refusal}) {
    if (file->empty()) continue;
    // Must come before the readability check, which has to test the resolved path.
    if (simulate) *file = ResolveInFolder(*file, SamplesFolder());
    if (const auto reason = UnreadableReason(*file)) {
      throw Unusable{"cannot read '" + *file + "': " + *reason, kExitFile};
    }
    std::vector<Step> play(1, MakeStep(StepKind::Play));
    play[0].files = *file;
    if (!PrepareVoiceFiles(play, scratch, console)) {
      throw Unusable{"cannot play '" + *file + "'", kExitFile};
    }
    *file = play[0].ComponentFiles();
  }
  // With the error code a folder that cannot be examined counts as no folder, instead of throwing
  // a filesystem error that nobody here turns into Unusable.
  std::error_code ec;
  if (!fs::is_directory(s.machine.messages, ec)) {
    throw Unusable{"'" + s.machine.messages + "' is not a folder", kExitFile};
  }
}

AttendantSettings Load(const AttendantOptions& options, bool simulate, Console& console,
                       const Scratch& scratch) {
  AttendantSettings s;
  try {
    s = LoadAttendantSettings(options);
  } catch (const std::invalid_argument& e) {
    throw Unusable{e.what(), kExitUsage};
  }
  // With lines configured, only their own settings are prepared, since the top-level ones then
  // take no calls.
  if (s.lines.empty()) PrepareAudio(s, simulate, console, scratch);
  for (AttendantLine& line : s.lines) {
    try {
      PrepareAudio(line.settings, simulate, console, scratch);
    } catch (Unusable& u) {
      // Changes the caught object and rethrows that same one, so the status is kept and the text
      // gains the line, as in "office: cannot read 'hi.wav': ...".
      u.why = line.name + ": " + u.why;
      throw;
    }
  }
  return s;
}

// Gives nothing both for no file and for one whose time cannot be read. A file that disappears
// therefore compares as changed.
std::optional<fs::file_time_type> ChangedAt(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  std::error_code ec;
  const auto time = fs::last_write_time(*file, ec);
  if (ec) return std::nullopt;
  return time;
}

// The settings every line takes its own from: read again, for all lines at once, before a
// call when the file changed or SIGHUP asked.
class SharedSettings {
 public:
  SharedSettings(const AttendantOptions& options, bool simulate, Console& console,
                 const Scratch& scratch)
      : options_(options),
        simulate_(simulate),
        console_(console),
        scratch_(scratch),
        settings_(Load(options, simulate, console, scratch)),
        loadedAt_(ChangedAt(options.config)) {}

  // Takes no lock, so it must be called before any line's thread can reload.
  const AttendantSettings& AtStart() const { return settings_; }

  // The line's settings as they are now; `name` is empty for the one line of --port.
  AttendantSettings For(const std::string& name) {
    // Held during a reload too: a line asking meanwhile waits, then gets the outcome of that
    // reload. What it gets is a copy, which later reloads don't touch.
    std::lock_guard lock(mutex_);
    ReloadIfAsked();
    if (name.empty()) return settings_;
    for (const AttendantLine& line : settings_.lines) {
      if (line.name == name) return line.settings;
    }
    // Not reached for a line running since the start, because a reload that lacks a known name is
    // refused.
    throw std::logic_error("no line " + name);
  }

 private:
  void ReloadIfAsked() {
    const auto changedAt = ChangedAt(options_.config);
    // Taken on its own line, not inside the condition, so that a request is picked up even when
    // the file time has changed as well, and one reload answers both.
    const bool asked = reload_.Take();
    if (!asked && changedAt == loadedAt_) return;
    // Stored before loading. A broken file is then reported once, not at every call, and a file
    // saved while it is being read still looks changed at the next call.
    loadedAt_ = changedAt;
    try {
      // Built apart from settings_, which is replaced only after all checks; a throw on the way
      // leaves the old rules whole.
      AttendantSettings fresh = Load(options_, simulate_, console_, scratch_);
      // The log, the page and the lines open stay.
      fresh.db = settings_.db;
      fresh.web = settings_.web;
      // With "office" and "home" running, a file that has only "office" is refused as a whole. An
      // added line passes, but nothing takes its calls, as the threads were started from the
      // settings at the start.
      for (const AttendantLine& line : settings_.lines) {
        bool kept = false;
        for (const AttendantLine& now : fresh.lines) kept = kept || now.name == line.name;
        if (!kept) throw Unusable{"line " + line.name + " is gone (a new line needs a restart)", 0};
      }
      settings_ = std::move(fresh);
      console_.Note("zqv: attendant: rules read again");
    } catch (const Unusable& u) {
      console_.Note("zqv: attendant: rules not read again, the old ones stay: " + u.why);
    }
  }

  const AttendantOptions& options_;
  bool simulate_;
  Console& console_;
  const Scratch& scratch_;
  // Guards settings_, loadedAt_ and the taking of reload requests once the lines run.
  std::mutex mutex_;
  ReloadSignal reload_;
  AttendantSettings settings_;
  std::optional<fs::file_time_type> loadedAt_;
};

// Sorts failures by exit status: a bad argument counts as wrong usage, a runtime error as a file
// problem.
std::unique_ptr<CallLog> OpenLog(const std::string& db) {
  try {
    return OpenCallLog(db);
  } catch (const std::invalid_argument& e) {
    throw Unusable{e.what(), kExitUsage};
  } catch (const std::runtime_error& e) {
    throw Unusable{e.what(), kExitFile};
  }
}

// One modem's calls, through its own runner and its own connection to the log.
class Line {
 public:
  // settings_ is fetched with name_, not with the moved-from parameter, so name_ must stay
  // declared before settings_.
  Line(SharedSettings& shared, std::string name, CallRunner& runner, Console& console,
       std::unique_ptr<CallLog> log)
      : shared_(shared),
        name_(std::move(name)),
        runner_(runner),
        console_(console),
        settings_(shared.For(name_)),
        log_(std::move(log)) {}

  // Blocks until the line stops taking calls and returns its exit status. The handlers point to
  // this object, which must live that long.
  int Run() {
    CallHandlers handlers;
    handlers.take = [this](int call, const Caller& caller) { return Take(call, caller); };
    handlers.ended = [this](int, const Caller& caller, const TakenCall& taken) {
      Ended(caller, taken);
    };
    return TakeCalls("attendant", settings_.machine.rings, runner_, console_, handlers);
  }

 private:
  // The settings' rules with the entries the web page's buttons added to the log's lists.
  ScreeningRules RulesNow() {
    // Works on a copy, built anew for each call, so entries added on the page count from the next
    // call and never pile up in settings_. An invalid entry costs only itself.
    ScreeningRules rules = settings_.rules;
    const auto add = [this](std::vector<CallerPattern>& to, CallerList list) {
      for (const std::string& entry : log_->List(list)) {
        try {
          to.emplace_back(entry);
        } catch (const std::invalid_argument& e) {
          console_.Note("zqv: attendant: a list entry is left out: " + std::string(e.what()));
        }
      }
    };
    add(rules.allow, CallerList::Allow);
    add(rules.block, CallerList::Block);
    return rules;
  }

  TakenCall Take(int call, const Caller& caller) {
    // Refreshed once per call, here, so that the decision, the action and the notices all work by
    // the same settings.
    settings_ = shared_.For(name_);
    started_ = std::chrono::steady_clock::now();
    record_ = CallRecord{};
    record_.time = LocalTimeNow();
    // The unnamed line is logged by its port: port 3 gives "COM3".
    record_.line = name_.empty() ? "COM" + std::to_string(runner_.Modem().CommPort()) : name_;
    const Decision decision = Decide(RulesNow(), caller, log_->Seen(caller.number));
    record_.rule = decision.rule;
    record_.action = ActionName(decision.action);
    // These two never answer; they wait for the ringing to end and differ only in the outcome
    // logged.
    if (decision.action == CallAction::Ring || decision.action == CallAction::Ignore) {
      const CallRunner::Outcome o = runner_.WaitRingingEnds();
      if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
      return TakenCall::Said(decision.action == CallAction::Ring ? "left to ring" : "ignored");
    }
    const CallRunner::Outcome o = runner_.Run({MakeStep(StepKind::Answer)});
    if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
    if (o.end != End::Done) return TakenCall::Said("could not answer");
    switch (decision.action) {
      case CallAction::HangUp:
        return Listened(call, caller, settings_.listenSeconds, "hung up");
      case CallAction::Message:
        return Refused(call, caller);
      case CallAction::Voicemail:
        return TakeMessage(settings_.machine, runner_, console_, call, caller);
      case CallAction::Gate:
        return Gate(call, caller);
      // Ring and Ignore have returned above, so this covers only a value without a case.
      default:
        return TakenCall::Said("not answered");
    }
  }

  // Waits up to `seconds` for a key, hearing a fax's calling tone meanwhile.
  std::optional<CallRunner::Outcome> WaitKey(std::int32_t seconds) {
    // One key is enough to end the wait; the limit is in milliseconds, so 8 seconds become 8000.
    // There is always an outcome, which is why callers dereference the result untested.
    Step wait = MakeStep(StepKind::Dtmf);
    wait.count = 1;
    wait.limitMs = seconds * 1000;
    return runner_.Run({wait});
  }

  TakenCall Listened(int call, const Caller& caller, std::int32_t seconds,
                     const std::string& outcome) {
    // With 0 seconds the fax check is skipped along with the wait. Otherwise even a call meant to
    // be hung up on is received as a fax if the calling tone is heard; a key pressed changes
    // nothing.
    if (seconds > 0) {
      const auto o = WaitKey(seconds);
      if (o->end == End::Interrupted) return TakenCall::Interrupted(*o);
      if (runner_.Modem().FaxCalling())
        return TakeFax(settings_.machine, runner_, console_, call, caller);
    }
    return TakenCall::Said(outcome);
  }

  TakenCall Refused(int call, const Caller& caller) {
    Step play = MakeStep(StepKind::Play);
    play.files = settings_.refusal;
    const CallRunner::Outcome o = runner_.Run({play});
    if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
    // Fax tone and hang-up are asked about before the play's own result, so that a play cut short
    // by either is not logged as a failed message.
    if (runner_.Modem().FaxCalling()) {
      return TakeFax(settings_.machine, runner_, console_, call, caller);
    }
    if (runner_.Modem().FarEndHungUp()) return TakenCall::Said("hung up during the message");
    return TakenCall::Said(o.end == End::Done ? "message played" : "the message failed");
  }

  TakenCall Gate(int call, const Caller& caller) {
    const bool ownPrompt = !settings_.prompt.empty();
    Step prompt = MakeStep(StepKind::Play);
    prompt.files = ownPrompt ? settings_.prompt : settings_.machine.greeting;
    CallRunner::Outcome o = runner_.Run({prompt});
    if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
    const auto fax = [&] { return TakeFax(settings_.machine, runner_, console_, call, caller); };
    if (runner_.Modem().FaxCalling()) return fax();
    if (runner_.Modem().FarEndHungUp()) return TakenCall::Said("hung up during the prompt");
    // A key pressed during the prompt counts as one pressed after it.
    std::string keys = runner_.LastKeys();
    if (keys.empty()) {
      o = *WaitKey(settings_.gateSeconds);
      if (o.end == End::Interrupted) return TakenCall::Interrupted(o);
      if (runner_.Modem().FaxCalling()) return fax();
      keys = runner_.LastKeys();
    }
    if (keys.empty())
      return TakenCall::Said("no key in " + std::to_string(settings_.gateSeconds) + " s");
    // Only the first key decides: "12" gets through, "21" ends as "key 2, hung up".
    if (keys[0] != '1')
      return TakenCall::Said("key " + zqv::PrintableText(keys.substr(0, 1)) + ", hung up");
    // A copy, so that clearing the greeting below affects this call alone.
    MachineOptions machine = settings_.machine;
    // Without a prompt of its own the greeting was the prompt: the message follows at once.
    if (!ownPrompt) machine.greeting.clear();
    return TakeMessage(machine, runner_, console_, call, caller);
  }

  void Ended(const Caller& caller, const TakenCall& taken) {
    record_.number = caller.number;
    record_.name = caller.name;
    // An empty outcome together with a status means the call was cut off by the program's end, not
    // by the caller.
    record_.outcome = taken.outcome.empty() && taken.status ? "interrupted" : taken.outcome;
    // Replaces the action the rules chose, since any answered call may turn out to be a fax.
    if (taken.fax) record_.action = "fax";
    record_.file = taken.file;
    record_.pages = taken.pages;
    // Counts from the start of Take, so ringing waited out there is included; the steady clock
    // keeps it right when the system time is set.
    record_.durationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::int64_t id = 0;
    try {
      id = log_->Add(record_);
    } catch (const std::runtime_error& e) {
      console_.Note("zqv: attendant: the call was not logged: " + std::string(e.what()));
      // The notices carry the row's id, so a call that was not logged sends none.
      return;
    }
    Notify(id);
  }

  // A notification that fails is noted in the call's row; the attendant goes on.
  void Notify(std::int64_t id) {
    // Collected first, so a failing hook does not keep the webhook from being tried.
    std::vector<std::string> failures;
    if (!settings_.hook.empty()) {
      if (auto why = RunHook(settings_.hook, NoticeEnvironment(record_, id), kNoticeLimit)) {
        failures.push_back(*why);
      }
    }
    if (!settings_.webhook.empty()) {
      if (auto why = PostWebhook(settings_.webhook, NoticeJson(record_, id), kNoticeLimit)) {
        failures.push_back(*why);
      }
    }
    for (const std::string& why : failures) {
      console_.Note("zqv: attendant: " + why);
      // Its own try for each failure: if the log refuses one, the next is still noted.
      try {
        log_->NoteNotifyFailure(id, why);
      } catch (const std::runtime_error& e) {
        console_.Note("zqv: attendant: " + std::string(e.what()));
      }
    }
  }

  SharedSettings& shared_;
  std::string name_;
  CallRunner& runner_;
  Console& console_;
  AttendantSettings settings_;
  std::unique_ptr<CallLog> log_;
  std::chrono::steady_clock::time_point started_;
  // Filled by Take and completed by Ended, like started_, so one Line can handle only one call at
  // a time.
  CallRecord record_;
};

// Lines end together: a signal one line's pump took is sent again for the next, and no line
// closes its port before all have stopped taking calls (closing pumps, and would take it).
class LinesEnding {
 public:
  // Each line counted here must call Ended exactly once, or the others wait forever.
  explicit LinesEnding(int lines) : running_(lines) {}

  // The line's calls ended with `status`; waits for the other lines.
  void Ended(int status) {
    std::unique_lock lock(mutex_);
    // The first status stands, except that a signal replaces a non-signal. An internal error, then
    // kExitSignalBase + 2, then kExitSignalBase + 15 leaves kExitSignalBase + 2.
    if (!status_ || (*status_ <= kExitSignalBase && status > kExitSignalBase)) status_ = status;
    --running_;
    // Only while lines are left to receive it: with three lines stopping in turn, the first two
    // raise it again and the last does not.
    if (running_ > 0 && status > kExitSignalBase) RaiseAgain(status - kExitSignalBase);
    allEnded_.notify_all();
    allEnded_.wait(lock, [this] { return running_ == 0; });
  }
  // The first signal's status, else the first line's.
  int Status() const { return status_.value_or(kExitInternal); }

 private:
  std::mutex mutex_;
  std::condition_variable allEnded_;
  int running_;
  // Empty until a line ends. Status() reads it without the mutex, so the other threads must be
  // joined first.
  std::optional<int> status_;
};

}  // namespace

int RunAttendant(const AttendantOptions& options, bool simulate, CallRunner& runner,
                 const RunnerFor& runnerFor, Console& console, const Scratch& scratch) {
  try {
    SharedSettings shared(options, simulate, console, scratch);
    // A copy: a line's thread may read the settings again while the others start.
    const AttendantSettings s = shared.AtStart();
    // Every line's connection before the first call, so that a store out of reach stops all.
    std::vector<std::unique_ptr<CallLog>> logs;
    // Without lines the loop still opens one log, for the single modem; three lines get three,
    // matched by index.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, s.lines.size()); ++i) {
      logs.push_back(OpenLog(s.db));
    }
    // Lives until this function returns, so the page stays up while calls are taken.
    std::unique_ptr<WebPage> web;
    if (!s.web.empty()) {
      std::vector<fs::path> messages;
      if (s.lines.empty()) messages.emplace_back(s.machine.messages);
      for (const AttendantLine& line : s.lines) {
        messages.emplace_back(line.settings.machine.messages);
      }
      try {
        web = std::make_unique<WebPage>(s.web, s.db, messages);
      } catch (const std::invalid_argument& e) {
        throw Unusable{e.what(), kExitUsage};
      } catch (const std::runtime_error& e) {
        throw Unusable{e.what(), kExitFile};
      }
      console.Note("zqv: attendant: the calls are on " + web->Url());
    }
    if (s.lines.empty()) return Line(shared, "", runner, console, std::move(logs[0])).Run();

    LinesEnding ending(static_cast<int>(s.lines.size()));
    // Captures this function's locals by reference, so every thread must end before they go.
    const auto take = [&](std::size_t i) {
      const AttendantLine& line = s.lines[i];
      runnerFor(line.port, [&](CallRunner& own, Console& ownConsole) {
        // Stays in force if the line throws. The exception is caught so that Ended below still
        // runs and the other lines are not left waiting.
        int status = kExitInternal;
        try {
          status = Line(shared, line.name, own, ownConsole, std::move(logs[i])).Run();
        } catch (const std::exception& e) {
          ownConsole.Note("zqv: attendant: " + line.name + ": " + zqv::PrintableText(e.what()));
        }
        ending.Ended(status);
      });
    };
    std::vector<std::jthread> others;
    // Starts at 1 because the first line runs on this thread.
    for (std::size_t i = 1; i < s.lines.size(); ++i) others.emplace_back(take, i);
    take(0);
    // Destroying the threads joins them, which has to happen before the status is read.
    others.clear();
    return ending.Status();
  } catch (const Unusable& u) {
    console.Note("zqv: attendant: " + u.why);
    return u.status;
  }
}

}  // namespace zqv::cli
