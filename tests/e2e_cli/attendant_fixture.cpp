#include "tests/e2e_cli/attendant_fixture.h"

#include <sqlite3.h>

#include <fstream>
#include <memory>

namespace zqv::cli::testing {
namespace {

std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

}  // namespace

std::vector<LoggedCall> AttendantFixture::ReadLog(const std::filesystem::path& db) {
  std::vector<LoggedCall> rows;
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> open(handle, sqlite3_close);
  EXPECT_EQ(rc, SQLITE_OK) << db;
  if (rc != SQLITE_OK) return rows;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle,
                               "SELECT id, number, name, rule, action, outcome, file, pages, "
                               "call_waiting, duration, notify_error, time, line FROM calls "
                               "ORDER BY id",
                               -1, &statement, nullptr),
            SQLITE_OK)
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
    EXPECT_EQ(Column(statement, 12), "COM" + std::to_string(kCom));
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
