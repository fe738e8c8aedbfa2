#include "zqv/os/posix/open_failure.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "zqv/base/printable_text.h"
#include "zqv/os/port_names.h"

namespace zqv::posix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeldExclusive = "another program holds it exclusively";

// The device behind a ports entry, or the path itself; a dangling link shows where it points.
std::string DeviceOf(const fs::path& path) {
  std::error_code ec;
  const fs::path device = fs::canonical(path, ec);
  if (!ec) return device.string();
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path target = fs::read_symlink(path, ec);
    if (!ec) return (path.parent_path() / target).lexically_normal().string();
  }
  return path.string();
}

std::string Folder(const fs::path& dir) {
  return dir.empty() ? "(none: neither ZQV_PORTS nor HOME is set)" : dir.string();
}

bool IsEntry(const std::string& portName, const fs::path& path) {
  const fs::path dir = PortsDirectory();
  return !dir.empty() && path == dir / portName;
}

// Who may open the device: its group, when that is one a user can join.
std::string AccessAdvice(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_gid != 0) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    while (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
      buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr) {
      return std::string("add your user to the ") + found->gr_name + " group and log in again";
    }
  }
  return "ask for read and write access to it";
}

std::string ProcessName(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::string NameLeadsNowhere(const std::string& portName) {
  return "\"" + portName + "\" names no port: it is not COMn and the ports folder " +
         Folder(PortsDirectory()) + " has no entry of that name";
}

std::string SystemReason(const std::string& portName, const fs::path& path, int error) {
  std::string text = DeviceOf(path) + ": " + std::system_category().message(error);
  switch (error) {
    case ENOENT:
      if (IsEntry(portName, path)) {
        return text + " (the ports entry " + path.string() +
               " leads there; is the modem plugged in?)";
      } else {
        const fs::path dir = PortsDirectory();
        const std::string entry = dir.empty() ? "the ports folder" : (dir / portName).string();
        return text + " (" + portName + " has no entry in the ports folder " + Folder(dir) +
               "; for a modem on another device, link it there: ln -s /dev/ttyACM0 " + entry + ")";
      }
    case EACCES:
    case EPERM:
      return text + ": " + AccessAdvice(path);
    case EBUSY:
      return text + ": " + kHeldExclusive;
    case EIO:
    case ENXIO:
    case ENODEV:
      return text + ": no hardware answers there; is the modem on another port?";
    case EISDIR:
      return text + ": not a serial device";
    default:
      return text;
  }
}

std::string NotSerial(const fs::path& path, mode_t mode) {
  const char* kind = S_ISREG(mode)    ? "a regular file"
                     : S_ISDIR(mode)  ? "a directory"
                     : S_ISFIFO(mode) ? "a named pipe"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "not a character device";
  return DeviceOf(path) + ": not a serial device (" + kind + ")";
}

std::string Locked(const fs::path& path, const TUucpLock::THolder& holder) {
  std::string text = DeviceOf(path) + ": ";
  if (holder.pid > 0) {
    text += "locked by process " + std::to_string(holder.pid);
    if (const std::string name = ProcessName(holder.pid); !name.empty()) {
      // Any process may name itself anything: its name is printed escaped.
      text += " (" + PrintableText(name) + ")";
    }
  } else {
    text += "locked by another program that is taking it now";
  }
  return text + ", lock file " + holder.file.string();
}

// Root opens a terminal held exclusive where anyone else is told EBUSY: both read the same.
std::string HeldExclusive(const fs::path& path) {
  return DeviceOf(path) + ": " + std::system_category().message(EBUSY) + ": " + kHeldExclusive;
}

}  // namespace zqv::posix
