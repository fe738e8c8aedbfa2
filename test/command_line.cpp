#include "test/command_line.h"

#include <algorithm>

namespace {

constexpr const char* kUsage =
    "Usage: zqv-test-dialog [--dialect auto|hash|v253] [Qt options]\n"
    "\n"
    "The TZQV component test dialog: opens a voice/fax modem on a COM port and drives it\n"
    "through its buttons (open, dial, wait for DTMF, play a file, send a fax, hang up).\n"
    "\n"
    "  --dialect SET  the voice command set chosen at start: auto, hash (the \"#\" set)\n"
    "                 or v253; the dialog's voice-set box changes it before an open\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "The ports folder (ZQV_PORTS) says which device each COM number is.\n";

std::optional<zqv::TDialect> DialectNamed(const std::string& name) {
  if (name == "hash") return zqv::TDialect::Hash;
  if (name == "v253") return zqv::TDialect::V253;
  if (name == "auto") return zqv::TDialect::Auto;
  return std::nullopt;
}

}  // namespace

TCommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  const auto has = [&](const char* name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
  };
  if (has("-h") || has("--help")) {
    line.exitStatus = 0;
    line.out = kUsage;
    return line;
  }
  if (has("--version")) {
    line.exitStatus = 0;
    line.out = "zqv-test-dialog (ZQV) " ZQV_VERSION "\n";
    return line;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool valued = arguments[i] == "--dialect" || arguments[i] == "--script";
    if (!valued) continue;
    const std::string value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    if (arguments[i] == "--script") {
      if (!value.empty()) line.options.script = value;
    } else if (const auto dialect = DialectNamed(value)) {
      line.options.dialect = dialect;
    } else {
      line.exitStatus = 2;
      line.err = "zqv-test-dialog: --dialect takes hash, v253 or auto, not '" + value +
                 "'\nsee zqv-test-dialog --help\n";
      return line;
    }
    ++i;
  }
  return line;
}
