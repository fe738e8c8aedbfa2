#include "tests/e2e_cli/postgres_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/set_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBin = "/usr/lib/postgresql/15/bin";
constexpr int kPort = 5432;

bool AsRoot() {
  return ::geteuid() == 0;
}

// Runs the program to its end, as "postgres" when this process is root; its exit status.
int Run(std::vector<std::string> argv, const fs::path& output) {
  if (AsRoot()) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string PostgresServer::Missing() {
  if (!fs::exists(kBin / "initdb") || !fs::exists(kBin / "pg_ctl")) {
    return "no PostgreSQL server here (" + (kBin / "initdb").string() + ")";
  }
  if (AsRoot() && (::getpwnam("postgres") == nullptr || !fs::exists("/usr/sbin/runuser"))) {
    return "run as root without a postgres user and runuser to start the server as";
  }
  return {};
}

PostgresServer::PostgresServer() : dir_(testing_support::MakeTempDir("zqv-pg")) {
  if (AsRoot()) {
    const passwd* user = ::getpwnam("postgres");
    if (user == nullptr || ::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::runtime_error("cannot give " + dir_.string() + " to postgres");
    }
  }
  const fs::path log = dir_ / "server.log";
  const fs::path passwordFile = dir_ / "password";
  std::ofstream(passwordFile) << kPassword << "\n";
  fs::permissions(passwordFile, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read);
  const bool made = Run({(kBin / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "zqv",
                         "--auth=scram-sha-256", "--pwfile=" + passwordFile.string(), "--no-sync",
                         "-E", "UTF8", "--locale=C"},
                        log) == 0;
  fs::remove(passwordFile);
  const bool started = made && Run({(kBin / "pg_ctl").string(), "-D", (dir_ / "data").string(),
                                    "-l", (dir_ / "postgres.log").string(), "-o",
                                    "-k " + dir_.string() + " -p " + std::to_string(kPort) +
                                        " -c listen_addresses= -c fsync=off",
                                    "-w", "-t", "60", "start"},
                                   log) == 0;
  if (!started) {
    const std::string why = Contents(log) + Contents(dir_ / "postgres.log");
    Stop();
    throw std::runtime_error("PostgreSQL did not start:\n" + why);
  }
  // The database the attendant's stores share.
  testing_support::SetEnv("PGPASSWORD", kPassword);
  const int created = Run({(kBin / "createdb").string(), "-h", dir_.string(), "-p",
                           std::to_string(kPort), "-U", "zqv", "zqv"},
                          log);
  if (created != 0) {
    const std::string why = Contents(log);
    Stop();
    throw std::runtime_error("createdb failed:\n" + why);
  }
}

PostgresServer::~PostgresServer() {
  Stop();
}

void PostgresServer::Stop() {
  if (dir_.empty()) return;
  const fs::path data = dir_ / "data";
  if (fs::exists(data / "postmaster.pid")) {
    if (Run({(kBin / "pg_ctl").string(), "-D", data.string(), "-m", "immediate", "-w", "stop"},
            dir_ / "stop.log") != 0) {
      // The server's pid is the file's first line.
      std::ifstream pidFile(data / "postmaster.pid");
      pid_t pid = 0;
      if (pidFile >> pid && pid > 0) ::kill(pid, SIGKILL);
    }
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
  dir_.clear();
}

std::string PostgresServer::Address() const {
  return "postgresql:///zqv?host=" + dir_.string() + "&port=" + std::to_string(kPort) + "&user=zqv";
}

}  // namespace zqv::cli::testing
