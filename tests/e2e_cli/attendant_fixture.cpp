#include "tests/e2e_cli/attendant_fixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>

namespace zqv::cli::testing {
namespace {

std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

constexpr const char* kRows =
    "SELECT id, number, name, rule, action, outcome, file, pages, call_waiting, duration, "
    "notify_error, time, line FROM calls ORDER BY id";

std::vector<LoggedCall> ReadPostgres(const std::string& address) {
  std::vector<LoggedCall> rows;
  std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(address.c_str()), PQfinish);
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  if (PQstatus(c.get()) != CONNECTION_OK) return rows;
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), kRows), PQclear);
  EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQerrorMessage(c.get());
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const auto at = [&](int column) { return std::string(PQgetvalue(r.get(), i, column)); };
    LoggedCall row;
    row.id = std::stoll(at(0));
    row.number = at(1);
    row.name = at(2);
    row.rule = at(3);
    row.action = at(4);
    row.outcome = at(5);
    row.file = at(6);
    row.pages = std::stoi(at(7));
    row.callWaiting = at(8) != "0";
    row.duration = std::stod(at(9));
    row.notifyError = at(10);
    EXPECT_FALSE(at(11).empty()) << "every call has its time";
    row.line = at(12);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::vector<LoggedCall> AttendantFixture::ReadLog(const std::string& store) {
  if (store.starts_with("postgresql://")) return ReadPostgres(store);
  const std::string& db = store;
  std::vector<LoggedCall> rows;
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> open(handle, sqlite3_close);
  EXPECT_EQ(rc, SQLITE_OK) << db;
  if (rc != SQLITE_OK) return rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, kRows, -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(statement, sqlite3_finalize);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    LoggedCall row;
    row.id = sqlite3_column_int64(statement, 0);
    row.number = Column(statement, 1);
    row.name = Column(statement, 2);
    row.rule = Column(statement, 3);
    row.action = Column(statement, 4);
    row.outcome = Column(statement, 5);
    row.file = Column(statement, 6);
    row.pages = sqlite3_column_int(statement, 7);
    row.callWaiting = sqlite3_column_int(statement, 8) != 0;
    row.duration = sqlite3_column_double(statement, 9);
    row.notifyError = Column(statement, 10);
    EXPECT_FALSE(Column(statement, 11).empty()) << "every call has its time";
    row.line = Column(statement, 12);
    rows.push_back(row);
  }
  return rows;
}

std::string AttendantFixture::HookWriting(const std::filesystem::path& folder, int status) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = Dir() / ("hook-" + std::to_string(status) + ".sh");
  std::ofstream(script) << "#!/bin/sh\n"
                        << "env | grep '^ZQV_CALL_' > '" << folder.string()
                        << "'/\"$ZQV_CALL_ID\".env\n"
                        << "exit " << status << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script.string();
}

std::map<std::string, std::string> AttendantFixture::HookSaw(const std::filesystem::path& file) {
  std::map<std::string, std::string> seen;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) seen[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return seen;
}

}  // namespace zqv::cli::testing
