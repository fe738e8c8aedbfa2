#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "zqv/link/custom_rate.h"
#include "zqv/link/serial_port.h"

namespace zqv {
namespace {

speed_t SpeedOf(std::uint32_t baud) {
  switch (baud) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    default:
      return B0;
  }
}

std::uint32_t BaudOf(speed_t speed) {
  for (std::uint32_t baud : {50u, 75u, 110u, 134u, 150u, 200u, 300u, 600u, 1200u, 1800u, 2400u,
                             4800u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u}) {
    if (SpeedOf(baud) == speed) return baud;
  }
  return 57600;
}

TCommSettings CurrentSettings(int fd, const termios& tio) {
  TCommSettings s;
  // A hung-up line (rate 0) or an unreadable rate gives the link's default rate.
  const auto rates = CurrentRates(fd);
  const std::uint32_t rate = rates ? rates->Output : BaudOf(cfgetospeed(&tio));
  s.Baud = rate != 0 ? rate : BaudOf(cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      s.DataBits = 5;
      break;
    case CS6:
      s.DataBits = 6;
      break;
    case CS7:
      s.DataBits = 7;
      break;
    default:
      s.DataBits = 8;
      break;
  }
  s.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  if (!(tio.c_cflag & PARENB)) {
    s.Parity = 'n';
  } else if (tio.c_cflag & CMSPAR) {
    s.Parity = (tio.c_cflag & PARODD) ? 'm' : 's';
  } else {
    s.Parity = (tio.c_cflag & PARODD) ? 'o' : 'e';
  }
  return s;
}

}  // namespace

std::filesystem::path PortsDirectory() {
  if (const char* dir = std::getenv("ZQV_PORTS"); dir != nullptr && *dir != '\0') return dir;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "zqv" / "ports";
}

std::filesystem::path ResolvePortName(const std::string& portName) {
  if (portName.empty() || portName.find('/') != std::string::npos || portName == "." ||
      portName == "..") {
    return {};
  }
  const std::filesystem::path dir = PortsDirectory();
  std::error_code ec;
  if (!dir.empty()) {
    const std::filesystem::path entry = dir / portName;
    if (std::filesystem::exists(std::filesystem::symlink_status(entry, ec))) return entry;
  }
  if (portName.size() > 3 && portName.compare(0, 3, "COM") == 0) {
    int n = 0;
    const char* first = portName.data() + 3;
    const char* last = portName.data() + portName.size();
    const auto [end, err] = std::from_chars(first, last, n);
    if (err == std::errc() && end == last && n >= 1 && *first != '0') {
      return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return {};
}

TSerialPort::TSerialPort(std::filesystem::path lockDirectory)
    : lockDirectory_(std::move(lockDirectory)) {}

TSerialPort::~TSerialPort() {
  Close();
}

TSerialPort::TOpenResult TSerialPort::Open(const std::string& portName) {
  Close();
  const std::filesystem::path path = ResolvePortName(portName);
  if (path.empty()) return TOpenResult::CannotOpen;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return TOpenResult::CannotOpen;
  // Other programs take the lock file before they open the device: so does this one.
  if (S_ISCHR(st.st_mode)) {
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(path, ec);
    if (lock_.Take(lockDirectory_, ec ? path : device) == TUucpLock::TResult::HeldByOther) {
      return TOpenResult::CannotOpen;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lock_.Release();
    return TOpenResult::CannotOpen;
  }
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    close(fd);
    lock_.Release();
    return TOpenResult::NotCharacterDevice;
  }
  // Root opens a terminal another program holds exclusive; it is still theirs. Exclusive:
  // another open of the same device, in this process or another, is refused.
  int exclusive = 0;
  const bool heldExclusive = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  if (heldExclusive || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    lock_.Release();
    return TOpenResult::CannotOpen;
  }
  ioctl(fd, TIOCEXCL);
  fd_ = fd;
  return TOpenResult::Opened;
}

void TSerialPort::Close() {
  if (fd_ < 0) return;
  // Exclusive mode belongs to the terminal, not to this descriptor; Open set it, as it refuses
  // a terminal that was exclusive already.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
  lock_.Release();
}

TSerialPort::TSettingsResult TSerialPort::ApplySettings(const std::string& text,
                                                        std::uint8_t flowControl) {
  if (fd_ < 0) return TSettingsResult::DeviceRefused;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return TSettingsResult::DeviceRefused;
  const TCommSettings current = CurrentSettings(fd_, tio);
  const auto parsed = ParseCommSettings(text, current);
  // The link needs raw mode whatever the text says: a kernel's cooked line never works.
  const TCommSettings& settings = parsed ? *parsed : current;
  cfmakeraw(&tio);
  tio.c_cflag |= CREAD | CLOCAL;
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  switch (settings.DataBits) {
    case 5:
      tio.c_cflag |= CS5;
      break;
    case 6:
      tio.c_cflag |= CS6;
      break;
    case 7:
      tio.c_cflag |= CS7;
      break;
    default:
      tio.c_cflag |= CS8;
      break;
  }
  if (settings.StopBits == 2) tio.c_cflag |= CSTOPB;
  switch (settings.Parity) {
    case 'e':
      tio.c_cflag |= PARENB;
      break;
    case 'o':
      tio.c_cflag |= PARENB | PARODD;
      break;
    case 'm':
      tio.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 's':
      tio.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (flowControl == kFlowHardware) {
    tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  } else if (flowControl == kFlowXonXoff) {
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag |= IXON | IXOFF;
  }
  // Reads return at once with what has arrived; readiness comes from poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  // A rate outside the table keeps the line's rate here and is set through termios2 after.
  const speed_t speed = SpeedOf(settings.Baud);
  if (speed != B0) {
    tio.c_cflag &= ~CIBAUD;  // an input rate left from termios2 would outlive the new rate
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  const bool set = tcsetattr(fd_, TCSANOW, &tio) == 0;
  const bool rateSet = speed != B0 || SetCustomRate(fd_, settings.Baud);
  int dtr = TIOCM_DTR;
  ioctl(fd_, TIOCMBIS, &dtr);
  if (!set) return TSettingsResult::DeviceRefused;
  if (!rateSet) return TSettingsResult::RateRefused;
  return parsed ? TSettingsResult::Applied : TSettingsResult::TextNotUnderstood;
}

void TSerialPort::Purge(bool output, bool input) {
  if (fd_ < 0) return;
  if (output && input) {
    tcflush(fd_, TCIOFLUSH);
  } else if (output) {
    tcflush(fd_, TCOFLUSH);
  } else if (input) {
    tcflush(fd_, TCIFLUSH);
  }
}

std::size_t TSerialPort::BytesWaiting() const {
  int count = 0;
  if (fd_ < 0 || ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

}  // namespace zqv
