#include "tools/zqv/attendant/sqlite_call_log.h"

#include <stdexcept>
#include <utility>

namespace zqv::cli {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS calls ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time TEXT NOT NULL,"
    " line TEXT NOT NULL,"
    " number TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " call_waiting INTEGER NOT NULL,"
    " rule TEXT NOT NULL,"
    " action TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " duration REAL NOT NULL,"
    " file TEXT NOT NULL,"
    " pages INTEGER NOT NULL,"
    " notify_error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS calls_number ON calls(number);"
    "CREATE TABLE IF NOT EXISTS lists ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " list TEXT NOT NULL,"
    " entry TEXT NOT NULL,"
    " UNIQUE (list, entry));";

const char* ListName(CallerList list) {
  return list == CallerList::Allow ? "allow" : "block";
}

std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

void Bind(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqliteCallLog::SqliteCallLog(const std::string& file) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(db);
  if (rc != SQLITE_OK) Fail("cannot open the call log '" + file + "'");
  // A web page or a second reader may hold the file for a moment.
  sqlite3_busy_timeout(db_.get(), 5000);
  Execute(kSchema);
  seen_ = Prepare("SELECT 1 FROM calls WHERE number = ?1 LIMIT 1");
  add_ = Prepare(
      "INSERT INTO calls (time, line, number, name, call_waiting, rule, action, outcome, "
      "duration, file, pages) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  noteFailure_ = Prepare(
      "UPDATE calls SET notify_error = CASE WHEN notify_error = '' THEN ?2 "
      "ELSE notify_error || '; ' || ?2 END WHERE id = ?1");
  newest_ = Prepare(
      "SELECT id, time, line, number, name, call_waiting, rule, action, outcome, duration, file, "
      "pages, notify_error FROM calls ORDER BY id DESC LIMIT ?1");
  fileOf_ = Prepare("SELECT file FROM calls WHERE id = ?1");
  remove_ = Prepare("DELETE FROM calls WHERE id = ?1");
  addToList_ = Prepare("INSERT OR IGNORE INTO lists (list, entry) VALUES (?1, ?2)");
  removeFromList_ = Prepare("DELETE FROM lists WHERE list = ?1 AND entry = ?2");
  list_ = Prepare("SELECT entry FROM lists WHERE list = ?1 ORDER BY id");
  begin_ = Prepare("BEGIN IMMEDIATE");
  commit_ = Prepare("COMMIT");
  rollback_ = Prepare("ROLLBACK");
}

SqliteCallLog::~SqliteCallLog() = default;

void SqliteCallLog::Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "out of memory"));
}

SqliteCallLog::Statement SqliteCallLog::Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) Fail("call log");
  return Statement(s);
}

void SqliteCallLog::Execute(const char* sql) {
  // Only the fixed schema text comes here.
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("call log");
}

bool SqliteCallLog::Seen(const std::string& number) {
  sqlite3_stmt* s = seen_.get();
  sqlite3_reset(s);
  Bind(s, 1, number);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("call log");
  return rc == SQLITE_ROW;
}

std::int64_t SqliteCallLog::Add(const CallRecord& call) {
  const auto run = [](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  };
  if (!run(begin_.get())) Fail("call log");
  sqlite3_stmt* s = add_.get();
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  Bind(s, 1, call.time);
  Bind(s, 2, call.line);
  Bind(s, 3, call.number);
  Bind(s, 4, call.name);
  sqlite3_bind_int(s, 5, call.callWaiting ? 1 : 0);
  Bind(s, 6, call.rule);
  Bind(s, 7, call.action);
  Bind(s, 8, call.outcome);
  sqlite3_bind_double(s, 9, call.durationSeconds);
  Bind(s, 10, call.file);
  sqlite3_bind_int(s, 11, call.pages);
  if (!run(s)) {
    const std::string why = sqlite3_errmsg(db_.get());
    run(rollback_.get());
    throw std::runtime_error("call log: " + why);
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db_.get());
  if (!run(commit_.get())) {
    const std::string why = sqlite3_errmsg(db_.get());
    run(rollback_.get());
    throw std::runtime_error("call log: " + why);
  }
  return id;
}

void SqliteCallLog::NoteNotifyFailure(std::int64_t id, const std::string& why) {
  sqlite3_stmt* s = noteFailure_.get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, id);
  Bind(s, 2, why);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Fail("call log");
}

std::vector<LoggedRow> SqliteCallLog::Newest(int most) {
  std::vector<LoggedRow> rows;
  sqlite3_stmt* s = newest_.get();
  sqlite3_reset(s);
  sqlite3_bind_int(s, 1, most);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    LoggedRow row;
    row.id = sqlite3_column_int64(s, 0);
    row.call.time = Column(s, 1);
    row.call.line = Column(s, 2);
    row.call.number = Column(s, 3);
    row.call.name = Column(s, 4);
    row.call.callWaiting = sqlite3_column_int(s, 5) != 0;
    row.call.rule = Column(s, 6);
    row.call.action = Column(s, 7);
    row.call.outcome = Column(s, 8);
    row.call.durationSeconds = sqlite3_column_double(s, 9);
    row.call.file = Column(s, 10);
    row.call.pages = sqlite3_column_int(s, 11);
    row.notifyError = Column(s, 12);
    rows.push_back(std::move(row));
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Fail("call log");
  return rows;
}

std::optional<std::string> SqliteCallLog::FileOf(std::int64_t id) {
  sqlite3_stmt* s = fileOf_.get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, id);
  const int rc = sqlite3_step(s);
  std::optional<std::string> file;
  if (rc == SQLITE_ROW) file = Column(s, 0);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("call log");
  if (file && file->empty()) file.reset();
  return file;
}

bool SqliteCallLog::Remove(std::int64_t id) {
  sqlite3_stmt* s = remove_.get();
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, id);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Fail("call log");
  return sqlite3_changes(db_.get()) > 0;
}

void SqliteCallLog::AddToList(CallerList list, const std::string& entry) {
  // On one list at a time: blocking a number takes it off the allow list, and the other way.
  const CallerList other = list == CallerList::Allow ? CallerList::Block : CallerList::Allow;
  for (const auto& [statement, name] :
       {std::pair{removeFromList_.get(), ListName(other)}, {addToList_.get(), ListName(list)}}) {
    sqlite3_reset(statement);
    Bind(statement, 1, name);
    Bind(statement, 2, entry);
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) Fail("call log");
  }
}

void SqliteCallLog::RemoveFromList(CallerList list, const std::string& entry) {
  sqlite3_stmt* s = removeFromList_.get();
  sqlite3_reset(s);
  Bind(s, 1, ListName(list));
  Bind(s, 2, entry);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Fail("call log");
}

std::vector<std::string> SqliteCallLog::List(CallerList list) {
  std::vector<std::string> entries;
  sqlite3_stmt* s = list_.get();
  sqlite3_reset(s);
  Bind(s, 1, ListName(list));
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) entries.push_back(Column(s, 0));
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Fail("call log");
  return entries;
}

}  // namespace zqv::cli
