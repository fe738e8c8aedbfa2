#include "zqv/os/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "zqv/os/posix/custom_rate.h"
#include "zqv/os/posix/open_failure.h"
#include "zqv/os/posix/unique_fd.h"
#include "zqv/os/posix/uucp_lock.h"
#include "zqv/os/posix/wait_fd.h"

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

TLineSettings SettingsOf(int fd, const termios& tio) {
  TLineSettings s;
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

// The open device: its descriptor and the UUCP lock taken for it. The descriptor is declared
// last so that it closes first: the lock is released only once the device is closed.
struct TSerialPort::TDevice {
  TUucpLock lock;
  posix::UniqueFd fd;
};

TSerialPort::TSerialPort(std::filesystem::path lockDirectory)
    : lockDirectory_(std::move(lockDirectory)) {}

TSerialPort::~TSerialPort() {
  Close();
}

TSerialPort::TOpenResult TSerialPort::OpenDevice(const std::string& portName,
                                                 const std::filesystem::path& path) {
  if (path.empty()) return Fail(TOpenResult::CannotOpen, posix::NameLeadsNowhere(portName));
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return Fail(TOpenResult::CannotOpen, posix::SystemReason(portName, path, errno));
  }
  // The lock goes with the device: dropping it on a failure below releases the lock.
  auto opened = std::make_unique<TDevice>();
  // Other programs take the lock file before they open the device: so does this one.
  if (S_ISCHR(st.st_mode)) {
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(path, ec);
    if (opened->lock.Take(lockDirectory_, ec ? path : device) == TUucpLock::TResult::HeldByOther) {
      return Fail(TOpenResult::CannotOpen, posix::Locked(path, opened->lock.Holder()));
    }
  }
  opened->fd.Reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  const int fd = opened->fd.Get();
  if (fd < 0) {
    return Fail(TOpenResult::CannotOpen, posix::SystemReason(portName, path, errno));
  }
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    return Fail(TOpenResult::NotCharacterDevice, posix::NotSerial(path, st.st_mode));
  }
  // Root opens a terminal another program holds exclusive; it is still theirs. Exclusive:
  // another open of the same device, in this process or another, is refused.
  int exclusive = 0;
  const bool heldExclusive = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  if (heldExclusive || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return Fail(TOpenResult::CannotOpen, posix::HeldExclusive(path));
  }
  ioctl(fd, TIOCEXCL);
  device_ = std::move(opened);
  return TOpenResult::Opened;
}

void TSerialPort::Close() {
  if (!device_) return;
  // Exclusive mode belongs to the terminal, not to this descriptor; Open set it, as it refuses
  // a terminal that was exclusive already.
  ioctl(device_->fd.Get(), TIOCNXCL);
  device_.reset();  // the lock goes after the descriptor
}

std::optional<TLineSettings> TSerialPort::CurrentSettings() const {
  if (!device_) return std::nullopt;
  const int fd = device_->fd.Get();
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return std::nullopt;
  return SettingsOf(fd, tio);
}

TSerialPort::TSettingsResult TSerialPort::ApplySettings(const TLineSettings& settings,
                                                        std::uint8_t flowControl) {
  if (!device_) return TSettingsResult::DeviceRefused;
  const int fd = device_->fd.Get();
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return TSettingsResult::DeviceRefused;
  // The link needs raw mode whatever it asks: a kernel's cooked line never works.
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
  const bool set = tcsetattr(fd, TCSANOW, &tio) == 0;
  const bool rateSet = speed != B0 || SetCustomRate(fd, settings.Baud);
  int dtr = TIOCM_DTR;
  ioctl(fd, TIOCMBIS, &dtr);
  if (!set) return TSettingsResult::DeviceRefused;
  if (!rateSet) return TSettingsResult::RateRefused;
  return TSettingsResult::Applied;
}

void TSerialPort::Purge(bool output, bool input) const {
  if (!device_) return;
  const int fd = device_->fd.Get();
  if (output && input) {
    tcflush(fd, TCIOFLUSH);
  } else if (output) {
    tcflush(fd, TCOFLUSH);
  } else if (input) {
    tcflush(fd, TCIFLUSH);
  }
}

std::size_t TSerialPort::BytesWaiting() const {
  int count = 0;
  if (!device_ || ioctl(device_->fd.Get(), FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

std::optional<std::size_t> TSerialPort::Read(std::uint8_t* buffer, std::size_t size) const {
  const ssize_t n = read(device_->fd.Get(), buffer, size);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return 0;
    return std::nullopt;
  }
  if (n == 0) {
    // With VMIN and VTIME 0 an empty queue reads as 0 too (a purge came after the wait saw
    // data): only a line that reports a hang-up has ended.
    pollfd p{device_->fd.Get(), POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return std::nullopt;
    return 0;
  }
  return static_cast<std::size_t>(n);
}

std::optional<std::size_t> TSerialPort::Write(const std::uint8_t* bytes, std::size_t size) const {
  for (;;) {
    const ssize_t n = write(device_->fd.Get(), bytes, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return std::nullopt;
  }
}

namespace {

TPortWait WaitFor(int fd, short ready, const TEvent& stop, std::int64_t limitMs) {
  short revents = 0;
  const std::int32_t r = posix::WaitForObjectsOrFd({&stop}, fd, ready, limitMs, &revents);
  if (r == 0) return TPortWait::Stopped;
  if (r == kWaitTimeout) return TPortWait::TimedOut;
  if (r != 1) return TPortWait::Gone;  // the wait itself failed
  // Hang-up or error without the readiness asked for: the modem is gone.
  return (revents & ready) != 0 ? TPortWait::Data : TPortWait::Gone;
}

}  // namespace

TPortWait TSerialPort::WaitReadable(const TEvent& stop, std::int64_t limitMs) const {
  return WaitFor(device_->fd.Get(), POLLIN, stop, limitMs);
}

TPortWait TSerialPort::WaitWritable(const TEvent& stop, std::int64_t limitMs) const {
  return WaitFor(device_->fd.Get(), POLLOUT, stop, limitMs);
}

}  // namespace zqv
