#include "tools/zqv/attendant/postgres_call_log.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "tools/zqv/attendant/utf8_text.h"

namespace zqv::cli {
namespace {

// Made under a lock, so that two hosts starting at once do not both make them.
constexpr const char* kSchema =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7350001);"
    "CREATE TABLE IF NOT EXISTS calls ("
    " id BIGSERIAL PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " line TEXT NOT NULL,"
    " number TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " call_waiting INTEGER NOT NULL,"
    " rule TEXT NOT NULL,"
    " action TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " duration DOUBLE PRECISION NOT NULL,"
    " file TEXT NOT NULL,"
    " pages INTEGER NOT NULL,"
    " notify_error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS calls_number ON calls(number);"
    "CREATE TABLE IF NOT EXISTS lists ("
    " id BIGSERIAL PRIMARY KEY,"
    " list TEXT NOT NULL,"
    " entry TEXT NOT NULL,"
    " UNIQUE (list, entry));"
    "COMMIT;";

const char* ListName(CallerList list) {
  return list == CallerList::Allow ? "allow" : "block";
}

// The database's text takes neither invalid UTF-8 nor NUL.
std::string Storable(const std::string& text) {
  std::string out = ValidUtf8(text);
  std::string::size_type nul = 0;
  while ((nul = out.find('\0', nul)) != std::string::npos) out.replace(nul, 1, "\xEF\xBF\xBD");
  return out;
}

std::string Value(const PGresult* r, int row, int column) {
  return std::string(PQgetvalue(r, row, column),
                     static_cast<std::size_t>(PQgetlength(r, row, column)));
}

template <typename Number>
Number NumberIn(const PGresult* r, int row, int column) {
  const std::string text = Value(r, row, column);
  Number value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

PostgresCallLog::PostgresCallLog(const std::string& address) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  PQfreemem(error);  // its text may quote the address
  if (options == nullptr) throw std::invalid_argument("the PostgreSQL address cannot be read");
  bool password = false;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string(o->keyword) == "password" && o->val != nullptr && *o->val != '\0') {
      password = true;
    }
  }
  PQconninfoFree(options);
  if (password) {
    throw std::invalid_argument(
        "the PostgreSQL address holds a password: give it in PGPASSWORD, ~/.pgpass (or "
        "PGPASSFILE) or a service file instead");
  }
  connection_.reset(PQconnectdb(address.c_str()));
  if (!connection_) throw std::runtime_error("call log: libpq is out of memory");
  if (PQstatus(connection_.get()) != CONNECTION_OK) {
    throw std::runtime_error("cannot reach the PostgreSQL call log: " +
                             std::string(PQerrorMessage(connection_.get())));
  }
  // Notices (a table that exists already) are not printed.
  PQsetNoticeProcessor(
      connection_.get(), [](void*, const char*) {}, nullptr);
  Result made(PQexec(connection_.get(), kSchema));
  if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
    const std::string why = PQerrorMessage(connection_.get());
    const Result rolledBack(PQexec(connection_.get(), "ROLLBACK"));
    throw std::runtime_error("call log: " + why);
  }
}

PostgresCallLog::~PostgresCallLog() = default;

void PostgresCallLog::Fail(const std::string& what, const PGresult* result) {
  std::string why = result != nullptr ? PQresultErrorMessage(result) : "";
  if (why.empty()) why = PQerrorMessage(connection_.get());
  while (!why.empty() && why.back() == '\n') why.pop_back();
  throw std::runtime_error(what + ": " + why);
}

PostgresCallLog::Result PostgresCallLog::Run(const char* sql,
                                             const std::vector<std::string>& values) {
  std::vector<const char*> texts;
  for (const std::string& v : values) texts.push_back(v.c_str());
  Result r(PQexecParams(connection_.get(), sql, static_cast<int>(texts.size()), nullptr,
                        texts.data(), nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("call log", r.get());
  return r;
}

bool PostgresCallLog::Seen(const std::string& number) {
  return PQntuples(Run("SELECT 1 FROM calls WHERE number = $1 LIMIT 1", {Storable(number)}).get()) >
         0;
}

std::int64_t PostgresCallLog::Add(const CallRecord& call) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", call.durationSeconds);
  // One statement: the row is whole or not there.
  const Result r =
      Run("INSERT INTO calls (time, line, number, name, call_waiting, rule, action, outcome, "
          "duration, file, pages) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
          "RETURNING id",
          {Storable(call.time), Storable(call.line), Storable(call.number), Storable(call.name),
           call.callWaiting ? "1" : "0", Storable(call.rule), Storable(call.action),
           Storable(call.outcome), duration, Storable(call.file), std::to_string(call.pages)});
  return NumberIn<std::int64_t>(r.get(), 0, 0);
}

void PostgresCallLog::NoteNotifyFailure(std::int64_t id, const std::string& why) {
  Run("UPDATE calls SET notify_error = CASE WHEN notify_error = '' THEN $2 "
      "ELSE notify_error || '; ' || $2 END WHERE id = $1",
      {std::to_string(id), Storable(why)});
}

std::vector<LoggedRow> PostgresCallLog::Newest(int most) {
  const Result r = Run(
      "SELECT id, time, line, number, name, call_waiting, rule, action, outcome, duration, file, "
      "pages, notify_error FROM calls ORDER BY id DESC LIMIT $1",
      {std::to_string(most)});
  std::vector<LoggedRow> rows;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    LoggedRow row;
    row.id = NumberIn<std::int64_t>(r.get(), i, 0);
    row.call.time = Value(r.get(), i, 1);
    row.call.line = Value(r.get(), i, 2);
    row.call.number = Value(r.get(), i, 3);
    row.call.name = Value(r.get(), i, 4);
    row.call.callWaiting = Value(r.get(), i, 5) != "0";
    row.call.rule = Value(r.get(), i, 6);
    row.call.action = Value(r.get(), i, 7);
    row.call.outcome = Value(r.get(), i, 8);
    row.call.durationSeconds = NumberIn<double>(r.get(), i, 9);
    row.call.file = Value(r.get(), i, 10);
    row.call.pages = NumberIn<std::int32_t>(r.get(), i, 11);
    row.notifyError = Value(r.get(), i, 12);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> PostgresCallLog::FileOf(std::int64_t id) {
  const Result r = Run("SELECT file FROM calls WHERE id = $1", {std::to_string(id)});
  if (PQntuples(r.get()) == 0) return std::nullopt;
  std::string file = Value(r.get(), 0, 0);
  if (file.empty()) return std::nullopt;
  return file;
}

bool PostgresCallLog::Remove(std::int64_t id) {
  const Result r = Run("DELETE FROM calls WHERE id = $1", {std::to_string(id)});
  return std::string(PQcmdTuples(r.get())) != "0";
}

void PostgresCallLog::AddToList(CallerList list, const std::string& entry) {
  // On one list at a time, and in one step for every host that reads the lists.
  const CallerList other = list == CallerList::Allow ? CallerList::Block : CallerList::Allow;
  Run("WITH gone AS (DELETE FROM lists WHERE list = $3 AND entry = $2) "
      "INSERT INTO lists (list, entry) VALUES ($1, $2) ON CONFLICT DO NOTHING",
      {ListName(list), Storable(entry), ListName(other)});
}

void PostgresCallLog::RemoveFromList(CallerList list, const std::string& entry) {
  Run("DELETE FROM lists WHERE list = $1 AND entry = $2", {ListName(list), Storable(entry)});
}

std::vector<std::string> PostgresCallLog::List(CallerList list) {
  const Result r = Run("SELECT entry FROM lists WHERE list = $1 ORDER BY id", {ListName(list)});
  std::vector<std::string> entries;
  for (int i = 0; i < PQntuples(r.get()); ++i) entries.push_back(Value(r.get(), i, 0));
  return entries;
}

}  // namespace zqv::cli
