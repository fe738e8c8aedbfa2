// A build without the attendant's libraries (the Windows one) has no attendant.
#include "tools/zqv/attendant/attendant.h"
#include "tools/zqv/exit_status.h"

namespace zqv::cli {

int RunAttendant(const AttendantOptions&, bool, CallRunner&, const RunnerFor&, Console& console,
                 const std::function<std::filesystem::path()>&) {
  console.Note(
      "zqv: attendant: this build has no attendant (it needs SQLite, libpq, toml++, libcurl and "
      "cpp-httplib)");
  return kExitUsage;
}

}  // namespace zqv::cli
