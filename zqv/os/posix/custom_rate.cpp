// termios2 lives in the kernel's own header, which clashes with <termios.h>: kept apart here.
#include "zqv/os/posix/custom_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace zqv {

bool SetCustomRate(int fd, std::uint32_t baud) {
  termios2 before{};
  if (baud == 0 || ioctl(fd, TCGETS2, &before) != 0) return false;
  termios2 tio = before;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ospeed = baud;
  tio.c_ispeed = baud;
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;
  const auto rates = CurrentRates(fd);
  const std::uint32_t kept = rates ? rates->Output : 0;
  const std::uint64_t off = kept > baud ? kept - baud : baud - kept;
  if (off * 50 <= baud) return true;
  ioctl(fd, TCSETS2, &before);  // a rate far from the one asked for is no use: keep the old one
  return false;
}

std::optional<TLineRates> CurrentRates(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  return TLineRates{tio.c_ispeed, tio.c_ospeed};
}

}  // namespace zqv
