#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "tools/zqv/attendant/call_log.h"

namespace zqv::cli {

// The call log in an SQLite file: a table "calls", made when missing. Every statement is
// prepared once, with its values bound. std::runtime_error when the file cannot be opened or
// written.
class SqliteCallLog final : public CallLog {
 public:
  explicit SqliteCallLog(const std::string& file);
  ~SqliteCallLog() override;
  SqliteCallLog(const SqliteCallLog&) = delete;
  SqliteCallLog& operator=(const SqliteCallLog&) = delete;

  bool Seen(const std::string& number) override;
  std::int64_t Add(const CallRecord& call) override;
  void NoteNotifyFailure(std::int64_t id, const std::string& why) override;
  std::vector<LoggedRow> Newest(int most) override;
  std::optional<std::string> FileOf(std::int64_t id) override;
  bool Remove(std::int64_t id) override;
  void AddToList(CallerList list, const std::string& entry) override;
  void RemoveFromList(CallerList list, const std::string& entry) override;
  std::vector<std::string> List(CallerList list) override;

 private:
  struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
  };
  struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

  Statement Prepare(const char* sql);
  void Execute(const char* sql);
  [[noreturn]] void Fail(const std::string& what);

  std::unique_ptr<sqlite3, CloseDb> db_;
  Statement seen_;
  Statement add_;
  Statement noteFailure_;
  Statement newest_;
  Statement fileOf_;
  Statement remove_;
  Statement addToList_;
  Statement removeFromList_;
  Statement list_;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
};

}  // namespace zqv::cli
