#include "tools/zqv/option_checks.h"

#include "zqv/tool_support.h"

namespace zqv::cli {

std::optional<std::string> OptionProblem(const Options& options) {
  if (options.settings && !zqv::ParseCommSettings(*options.settings, zqv::TCommSettings{})) {
    return "--settings: '" + *options.settings +
           "' is not a line settings text such as \"38400,n,8,1\" or "
           "\"baud=38400 parity=n data=8 stop=1\"";
  }
  if (options.endOfInput && !options.endOfInput->empty()) {
    const std::string& key = *options.endOfInput;
    if (key.size() != 1 || std::string("0123456789*#ABCD").find(key[0]) == std::string::npos) {
      return "--end-of-input: '" + key + "' is not one DTMF key (0-9, *, #, A-D; empty for none)";
    }
  }
  if (options.initString) {
    for (unsigned char c : *options.initString) {
      if (c < 0x20 || c == 0x7f) return "--init: the init string must not hold control characters";
    }
  }
  return std::nullopt;
}

}  // namespace zqv::cli
