#include "zqv/protocol/hangup_status.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zqv {
namespace {

constexpr std::string_view Class2Report = "+FHNG:";
constexpr std::string_view Class20Report = "+FHS:";
constexpr std::size_t StatusWidth = 3;

struct TStatusText {
  std::int32_t Status;
  std::string_view Text;
};

// Negative numbers stand for conditions that the fax software itself found, marked (int.);
// the rest are the modem's, grouped by the phase of the fax call.
constexpr auto StatusTexts = std::to_array<TStatusText>({
    {-6, "TIMEOUT waiting for modem response (int.)"},
    {-5, "Unexpected hangup / read() error / write() error (int.)"},
    {-4, "Unexpected \"ERROR\" or \"NO CARRIER\" response (int.)"},
    {-3, "Modem responded \"NO DIALTONE\" (int.)"},
    {-2, "Modem responded \"BUSY\" (int.)"},
    {-1, "Invalid +FPTS:xxx code"},
    {1, "Ring Detect without successful handshake"},
    {2, "Call aborted, from +FK or AN"},
    {3, "No Loop Current"},
    {4, "Ringback detected, no answer (timeout)"},
    {5, "Ringback detected, answer without CED"},
    {10, "Unspecified Phase A error"},
    {11, "No Answer (T.30 T1 timeout)"},
    {20, "Unspecified Transmit Phase B error"},
    {21, "Remote cannot receive or send"},
    {22, "COMREC error in transmit Phase B"},
    {23, "COMREC invalid command received"},
    {24, "RSPEC error"},
    {25, "DCS sent three times without response"},
    {26, "DIS/DTC received 3 times; DCS not recognized"},
    {27, "Failure to train at 2400 bps or +FMINSP value"},
    {28, "RSPREC invalid response received"},
    {40, "Unspecified Transmit Phase C error"},
    {41, "Unspecified Image format error"},
    {42, "Image conversion error"},
    {43, "DTE to DCE data underflow"},
    {44, "Unrecognized Transparent data command"},
    {45, "Image error, line length wrong"},
    {46, "Image error, page length wrong"},
    {47, "Image error, wrong compression code"},
    {50, "Unspecified Transmit Phase D error"},
    {51, "RSPREC error"},
    {52, "No response to MPS repeated 3 times"},
    {53, "Invalid response to MPS"},
    {54, "No response to EOP repeated 3 times"},
    {55, "Invalid response to EOP"},
    {56, "No response to EOM repeated 3 times"},
    {57, "Invalid response to EOM"},
    {58, "Unable to continue after PIN or PIP"},
    {70, "Unspecified Receive Phase B error"},
    {71, "RSPREC error"},
    {72, "COMREC error"},
    {73, "T.30 T2 timeout, expected page not received"},
    {74, "T.30 T1 timeout after EOM received"},
    {90, "Unspecified Receive Phase C error"},
    {91, "Missing EOL after 5 seconds"},
    {92, "Bad CRC or frame (ECM mode)"},
    {93, "DCE to DTE buffer overflow"},
    {94, "Bad CRC or frame (ECM or BFT modes)"},
    {100, "Unspecified Receive Phase D errors"},
    {101, "RSPREC invalid response received"},
    {102, "COMREC invalid response received"},
    {103, "Unable to continue after PIN or PIP"},
});

constexpr std::string_view UnknownStatusText = "unknown error code";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The characters that hold the status: up to three after the report that counts. A class 2
// report wins over a class 2.0 one wherever the two stand.
std::string_view StatusField(std::string_view response) {
  for (std::string_view report : {Class2Report, Class20Report}) {
    const std::size_t at = response.find(report);
    if (at != std::string_view::npos) {
      return response.substr(at + report.size(), StatusWidth);
    }
  }
  return {};
}

}  // namespace

std::int32_t HangupCode(const std::string& response) {
  const std::string_view field = StatusField(response);
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  if (i == field.size() || !IsDigit(field[i])) {
    return 0;
  }
  std::int32_t status = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    status = status * 10 + (field[i] - '0');
  }
  return negative ? -status : status;
}

std::string HangupText(const std::string& response) {
  const std::int32_t status = HangupCode(response);
  if (status == 0) {
    return {};
  }
  for (const TStatusText& entry : StatusTexts) {
    if (entry.Status == status) {
      return std::string(entry.Text);
    }
  }
  return std::string(UnknownStatusText);
}

}  // namespace zqv
