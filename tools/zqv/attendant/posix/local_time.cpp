#include "tools/zqv/attendant/local_time.h"

#include <time.h>

namespace zqv::cli {

std::string LocalTimeNow() {
  const time_t now = ::time(nullptr);
  // localtime_r: std::localtime's one buffer is shared by every thread.
  struct tm local {};
  char text[32] = "";
  if (::localtime_r(&now, &local) != nullptr) {
    ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

}  // namespace zqv::cli
