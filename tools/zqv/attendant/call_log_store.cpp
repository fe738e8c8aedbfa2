#include "tools/zqv/attendant/call_log_store.h"

#include "tools/zqv/attendant/postgres_call_log.h"
#include "tools/zqv/attendant/sqlite_call_log.h"

namespace zqv::cli {

bool IsPostgresAddress(const std::string& db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<CallLog> OpenCallLog(const std::string& db) {
  if (IsPostgresAddress(db)) return std::make_unique<PostgresCallLog>(db);
  return std::make_unique<SqliteCallLog>(db);
}

}  // namespace zqv::cli
