#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqv::cli {

// One call as the attendant took it.
struct CallRecord {
  std::string time;  // when it rang, local time "YYYY-MM-DD HH:MM:SS"
  std::string line;  // the port it came in on, "COM7"
  std::string number;
  std::string name;
  bool callWaiting = false;
  std::string rule;    // the rule that matched
  std::string action;  // what was done: an action's name, "fax" for a fax caller
  std::string outcome;
  double durationSeconds = 0;
  std::string file;  // the message or fax kept; empty for none
  std::int32_t pages = 0;
};

// A call as the log holds it.
struct LoggedRow {
  std::int64_t id = 0;
  CallRecord call;
  std::string notifyError;
};

// The lists a person edits (the web page's buttons); the rules add them to their own.
enum class CallerList { Allow, Block };

// Where the attendant keeps its calls: an SQLite file, or a PostgreSQL database several hosts
// share (each writes its own lines' rows; the lists are everyone's). std::runtime_error when the
// store cannot be read or written.
class CallLog {
 public:
  virtual ~CallLog() = default;
  // Whether a call from this number was logged before.
  virtual bool Seen(const std::string& number) = 0;
  // Writes the call as one row, whole or not at all; gives the row's id.
  virtual std::int64_t Add(const CallRecord& call) = 0;
  // Notes on the call's row that a notification failed, and why.
  virtual void NoteNotifyFailure(std::int64_t id, const std::string& why) = 0;
  // The newest calls first, at most `most` of them.
  virtual std::vector<LoggedRow> Newest(int most) = 0;
  // The file the call's row names, if the row exists and names one.
  virtual std::optional<std::string> FileOf(std::int64_t id) = 0;
  // Removes the call's row; false when there was none.
  virtual bool Remove(std::int64_t id) = 0;
  // Entries added to a list (each once, and then off the other list), in the order added.
  virtual void AddToList(CallerList list, const std::string& entry) = 0;
  virtual void RemoveFromList(CallerList list, const std::string& entry) = 0;
  virtual std::vector<std::string> List(CallerList list) = 0;
};

}  // namespace zqv::cli
