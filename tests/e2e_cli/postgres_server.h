#pragma once

#include <filesystem>
#include <string>

namespace zqv::cli::testing {

// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder,
// listening on a Unix socket there only (no TCP port to collide on), with password login for
// the user "zqv". Stopped and its folder removed when it goes, also when a test failed.
// When run as root the server runs as the "postgres" user, as PostgreSQL refuses root.
class PostgresServer {
 public:
  // Why a server cannot be had here (no initdb, no user to run it as), or empty.
  static std::string Missing();

  // Sets PGPASSWORD in this process's environment, which the programs it starts inherit.
  // std::runtime_error with the server's log when it does not start.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // postgresql:// address of the database "zqv", without the password.
  std::string Address() const;
  // The password of "zqv", for PGPASSWORD.
  static constexpr const char* kPassword = "s3cret-Pw-zqv";

 private:
  void Stop();

  std::filesystem::path dir_;
};

}  // namespace zqv::cli::testing
