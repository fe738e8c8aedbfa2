#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/zqv/attendant/call_log.h"

namespace zqv::cli {

// The call log in a PostgreSQL database, the SQLite log's tables made when missing. Values are
// always sent apart from the statement's text. The password is never taken from the address:
// libpq finds it in PGPASSWORD, the password file (~/.pgpass, PGPASSFILE) or a service file.
// Text goes in as valid UTF-8 (other bytes as U+FFFD, NUL too), as the database takes no other.
class PostgresCallLog final : public CallLog {
 public:
  // `address` is a postgresql:// URI. std::invalid_argument when it holds a password,
  // std::runtime_error when the database cannot be reached or its tables made.
  explicit PostgresCallLog(const std::string& address);
  ~PostgresCallLog() override;
  PostgresCallLog(const PostgresCallLog&) = delete;
  PostgresCallLog& operator=(const PostgresCallLog&) = delete;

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
  struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
  };
  struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
  };
  using Result = std::unique_ptr<PGresult, Clear>;

  // Runs one statement with its values as text; throws unless it succeeded.
  Result Run(const char* sql, const std::vector<std::string>& values = {});
  [[noreturn]] void Fail(const std::string& what, const PGresult* result);

  std::unique_ptr<PGconn, Finish> connection_;
};

}  // namespace zqv::cli
