#pragma once

#include <memory>
#include <string>

#include "tools/zqv/attendant/call_log.h"

namespace zqv::cli {

// Whether `db` names a PostgreSQL database (postgresql://... or postgres://...), not a file.
bool IsPostgresAddress(const std::string& db);

// The store `db` names: a PostgreSQL database, or else an SQLite file.
// std::invalid_argument for an address that holds a password, std::runtime_error when the store
// cannot be opened.
std::unique_ptr<CallLog> OpenCallLog(const std::string& db);

}  // namespace zqv::cli
