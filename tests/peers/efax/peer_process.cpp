#include "tests/peers/efax/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "modemsim/transport/unique_fd.h"

extern char** environ;

namespace zqv::peers {

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(std::string(rest.substr(0, colon))) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return std::nullopt;
}

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::filesystem::path& out,
                         const std::filesystem::path& err, const std::vector<std::string>& env,
                         const std::filesystem::path& dir) {
  std::vector<std::string> argStore(args);
  std::vector<std::string> envStore(env.begin(), env.end());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : env) replaced = replaced || given.starts_with(name);
    if (!replaced) envStore.emplace_back(entry);
  }
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    throw std::system_error(spawned, std::generic_category(), "posix_spawn " + args.at(0));
  }
}

PeerProcess::~PeerProcess() {
  KillGroup();
}

void PeerProcess::KillGroup() {
  if (pid_ <= 0 || killed_) return;
  killed_ = true;
  // The group outlives its leader when the leader left children behind.
  ::kill(-pid_, SIGKILL);
  if (!reaped_) {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
}

bool PeerProcess::Running() {
  if (reaped_) return false;
  const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
  if (got == pid_) reaped_ = true;
  return !reaped_;
}

std::optional<int> PeerProcess::Wait(std::chrono::milliseconds limit) {
  if (!reaped_) {
    // A descriptor of the process becomes readable when it ends: a blocking wait with a limit.
    sim::UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (handle.Get() >= 0) {
      pollfd p{handle.Get(), POLLIN, 0};
      while (::poll(&p, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
      }
    }
    if (!Running()) {
      KillGroup();
      return WIFEXITED(status_) ? std::optional<int>(WEXITSTATUS(status_)) : std::nullopt;
    }
    KillGroup();
    return std::nullopt;
  }
  KillGroup();
  return WIFEXITED(status_) ? std::optional<int>(WEXITSTATUS(status_)) : std::nullopt;
}

void PeerProcess::Stop() {
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGTERM);
}

}  // namespace zqv::peers
