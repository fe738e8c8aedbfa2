// Port names and the environment that finds the ports directory, from arbitrary bytes: the
// first byte picks which variables are set, the rest is the name, a NUL, and the text the
// variables hold. A name leads into the ports directory, to the COM port's device, or nowhere;
// never elsewhere.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/require.h"
#include "zqv/os/port_names.h"

namespace {

using zqv::fuzz::Require;

// A ports directory that holds a few entries, for the whole run.
class TPortsFolder {
 public:
  TPortsFolder()
      : FPath(std::filesystem::temp_directory_path() /
              ("zqv-port-name-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(FPath);
    for (const char* name : {"COM2", "modem", "COM01", "..."}) {
      std::error_code ec;
      std::filesystem::create_symlink("/dev/null", FPath / name, ec);
    }
  }
  ~TPortsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TPortsFolder(const TPortsFolder&) = delete;
  TPortsFolder& operator=(const TPortsFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

void Set(const char* name, bool set, const std::string& value) {
  if (set) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string name = rest.substr(0, nul);
  // The environment holds no NUL: its text ends at the next one.
  std::string value = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  value = value.substr(0, value.find('\0'));
  static const TPortsFolder folder;
  const bool ports = (data[0] & 1) != 0;
  const bool xdg = (data[0] & 2) != 0;
  const bool home = (data[0] & 4) != 0;
  const std::string portsValue = (data[0] & 8) != 0 ? value : folder.Path().string();
  Set("ZQV_PORTS", ports, portsValue);
  Set("XDG_CONFIG_HOME", xdg, value);
  Set("HOME", home, value);

  std::filesystem::path dir;
  if (ports && !portsValue.empty()) {
    dir = portsValue;
  } else if (xdg && !value.empty()) {
    dir = std::filesystem::path(value) / "zqv" / "ports";
  } else if (home && !value.empty()) {
    dir = std::filesystem::path(value) / ".config" / "zqv" / "ports";
  }
  Require(zqv::PortsDirectory() == dir);

  const std::filesystem::path resolved = zqv::ResolvePortName(name);
  if (resolved.empty()) return 0;
  const bool plain = name.find('/') == std::string::npos && name != "." && name != "..";
  if (plain && !dir.empty() && resolved == dir / name) return 0;
  // Otherwise only "COMn" with n from 1, written without leading zeros, leads to a device.
  Require(name.size() > 3 && name.compare(0, 3, "COM") == 0 && name[3] != '0');
  const std::string number = name.substr(3);
  Require(number.find_first_not_of("0123456789") == std::string::npos);
  Require(resolved == "/dev/ttyS" + std::to_string(std::stoll(number) - 1));
  return 0;
}
