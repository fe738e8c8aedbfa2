#pragma once

#include <cstdint>
#include <string>

namespace zqv {

// The hang-up status that a fax modem reports in a response text: the number after the first
// "+FHNG:" (service class 2) or, when the text holds none, after the first "+FHS:" (service
// class 2.0). 0 when the text holds no usable report. A "+FHNG:" report is the one that
// counts wherever it stands, even when it holds no usable number.
//
// The number is read from at most the three characters that follow the report: optional
// spaces, an optional '+' or '-', then one or more decimal digits. The characters after the
// last digit in those three are ignored, so the CR and LF that end a one- or two-digit report
// do not matter ("+FHNG:1\r\n" is 1, "+FHS:23\r\n" is 23, "+FHNG: 5\r" is 5). Without a digit
// where one is due ("+FHS:A0\r", "+FHS:\r\n") the status is 0.
std::int32_t HangupCode(const std::string& response);

// The description of HangupCode(response): empty for 0, "unknown error code" for a number
// without a description of its own.
std::string HangupText(const std::string& response);

}  // namespace zqv
