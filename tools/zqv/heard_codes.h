#pragma once

#include <string>
#include <vector>

namespace zqv::cli {

// What the modem heard during a step, as the component hands it over: the keys pressed, and
// each tone or event once, by name ("fax calling tone", "busy tone", ...), in the order heard.
struct HeardCodes {
  std::string keys;
  std::vector<std::string> tones;
};

HeardCodes SplitHeardCodes(const std::string& codes);

// The tones as one text: "fax calling tone, silence".
std::string TonesText(const std::vector<std::string>& tones);

}  // namespace zqv::cli
