#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// The session a class 2.0 modem settled on with the far end, as its "+FCS:" report gives it:
// vertical resolution, bit rate, page width, page length and data format codes.
struct FaxSession {
  int resolution = 1;  // 0 normal (98 lines an inch), 1 fine (196)
  int bitRate = 3;
  int width = 0;  // 0: 1728 pixels
  int length = 2;
  int format = 0;  // 0 one-dimensional (MH), 1 two-dimensional (MR)

  bool Fine() const { return (resolution & 1) != 0; }
  bool TwoDimensional() const { return format == 1; }
  // Pixels a line at 8 dots a millimetre; 0 for a width code without one.
  int Pixels() const;
};

// Each report is named by its class 2.0 word; class 2 spells it another way (+FDCS:, +FTSI:
// and +FCSI:, +FPTS:) with the same values after it, so the word is the caller's to give.

// The last "+FCS:" report in text, when there is one whose values read.
std::optional<FaxSession> SessionReport(std::string_view text, std::string_view word = "+FCS:");

// The far end's station id: the quoted (or bare) value of "+FTI:", else of "+FCI:", with the
// blanks that pad it taken off. nullopt when text holds neither.
std::optional<std::string> RemoteIdReport(std::string_view text,
                                          std::string_view callerWord = "+FTI:",
                                          std::string_view calledWord = "+FCI:");

// The first number of the last "+FPS:" report (1 page good, 2 page bad, ...).
std::optional<int> PageStatusReport(std::string_view text, std::string_view word = "+FPS:");

// The number of the last "+FET:" report (0 more pages, 1 a new document follows, 2 the end).
std::optional<int> PostPageReport(std::string_view text);

// The answer to "AT+FBO?" (class 2: "AT+FBOR?"): the first information line that is a number,
// bare or after the word ("+FBO:").
std::optional<int> BitOrderReport(std::string_view text, std::string_view word = "+FBO:");

// Whether a page with this status counts as received well (MCF or RTP).
inline bool PageGood(int status) {
  return status == 1 || status == 3;
}

}  // namespace zqv
