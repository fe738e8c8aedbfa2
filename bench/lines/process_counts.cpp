#include "bench/lines/process_counts.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zqv::bench {

namespace {

namespace fs = std::filesystem;

std::size_t Entries(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

bool IsLibraryThread(const fs::path& task) {
  std::ifstream comm(task / "comm");
  std::string name;
  std::getline(comm, name);
  return name == "zqv-worker" || name == "zqv-read" || name == "zqv-write" || name == "zqv-control";
}

}  // namespace

std::size_t OpenDescriptors() {
  return Entries("/proc/self/fd") - 1;  // the one the listing itself holds
}

std::size_t Threads() {
  return Entries("/proc/self/task");
}

std::size_t LibraryThreads() {
  std::size_t n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task"))
    if (IsLibraryThread(task.path())) ++n;
  return n;
}

double LibraryCpuSeconds() {
  double total = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (!IsLibraryThread(task.path())) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double runNs = 0;
    if (schedstat >> runNs) total += runNs / 1e9;
  }
  return total;
}

rlimit DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    throw std::system_error(errno, std::generic_category(), "getrlimit");
  return limit;
}

rlimit RaiseDescriptorLimit() {
  const rlimit before = DescriptorLimit();
  rlimit raised = before;
  raised.rlim_cur = raised.rlim_max;
  if (raised.rlim_cur == RLIM_INFINITY) {
    // The kernel refuses more than its per-process ceiling.
    std::ifstream ceiling("/proc/sys/fs/nr_open");
    if (!(ceiling >> raised.rlim_cur)) raised.rlim_cur = before.rlim_cur;
  }
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0)
    throw std::system_error(errno, std::generic_category(), "setrlimit");
  return before;
}

}  // namespace zqv::bench
