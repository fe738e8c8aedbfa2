#include "tests/e2e_cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace zqv::cli::testing {
namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

void Check(int result, const char* what) {
  if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& program) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  outPipe_ = sim::UniqueFd(out[0]);
  errPipe_ = sim::UniqueFd(err[0]);
  sim::UniqueFd outWrite(out[1]);
  sim::UniqueFd errWrite(err[1]);

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  // The given entries replace any of the same name.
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
  posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
  // The child starts with the signals as a shell would leave them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  Check(spawned, "posix_spawn");
}

CliProcess::~CliProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool CliProcess::ReadSome(Clock::time_point deadline) {
  pollfd fds[2] = {{outPipe_.Get(), POLLIN, 0}, {errPipe_.Get(), POLLIN, 0}};
  if (!outPipe_.Valid() && !errPipe_.Valid()) return false;
  if (::poll(fds, 2, MsUntil(deadline)) <= 0) return true;
  std::string* texts[2] = {&out_, &err_};
  sim::UniqueFd* pipes[2] = {&outPipe_, &errPipe_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(pipes[i]->Get(), buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      pipes[i]->Reset();  // poll skips a negative descriptor
    }
  }
  return outPipe_.Valid() || errPipe_.Valid();
}

bool CliProcess::WaitForOut(std::string_view text, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (out_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !ReadSome(deadline)) return false;
  }
  return true;
}

void CliProcess::Signal(int signal) const {
  ::kill(pid_, signal);
}

int CliProcess::Finish(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && ReadSome(deadline)) {
  }
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  while (done == 0 && Clock::now() < deadline) {
    ::poll(nullptr, 0, 10);  // the pipes closed just before the exit
    done = ::waitpid(pid_, &status, WNOHANG);
  }
  if (done != pid_) return -1;
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zqv::cli::testing
