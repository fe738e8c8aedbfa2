#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zqv/worker/voice_set.h"

namespace zqv {

// The words and rules of a fax service class in which the modem runs the fax procedure itself:
// class 2.0, and the pre-standard class 2 it grew out of. The fax requests read what differs
// here, so no other file branches on the class.
struct TFaxDialect {
  std::string_view name;  // as the modem lists it: "2.0", "2"
  // The modem's capabilities command (its name in the set-up command) and the local id.
  std::string_view capabilities;  // +FCC / +FDCC
  std::string_view localId;       // +FLI / +FLID
  // The bit order query, and how its answer reads: class 2.0 hands the page data over in line
  // order unless bit 0 is set, class 2 most significant bit first unless it is.
  std::string_view bitOrderQuery;  // AT+FBO? / AT+FBOR?
  std::string_view bitOrderWord;   // +FBO: / +FBOR:
  bool msbFirstUnlessSet;
  // What the modem reports of the call.
  std::string_view session;     // the session settled on: +FCS: / +FDCS:
  std::string_view callerId;    // the calling station: +FTI: / +FTSI:
  std::string_view calledId;    // the called station: +FCI: / +FCSI:
  std::string_view pageStatus;  // +FPS: / +FPTS:
  std::string_view hangup;      // +FHS: / +FHNG:
  // Sending. Class 2.0 takes the pages as one stream ended by DLE and its post-page code;
  // class 2 takes each page on its own AT+FDT, once it has sent the ready byte (XON) after the
  // CONNECT, ended by DLE ETX and followed by AT+FET=n (0 another page, 2 the last).
  bool pagesApart;
  std::uint8_t readyByte;  // 0: the data follows the CONNECT
  // The dial gives the modem the local id first (class 2.0 dials with the bytes it always had).
  bool idOnDial;
};

const TFaxDialect& Class20Dialect();
const TFaxDialect& Class2Dialect();

// The command that selects the class: the voice set's own for class 2.0 (AT#CLS=2.0,
// AT+FCLASS=2.0), AT+FCLASS=2 for class 2. No CR.
std::string SelectCommand(const TFaxDialect& dialect, const TVoiceTexts& texts);
// "CLASS 2.0 not supported", in the class's name.
std::string NotSupportedText(const TFaxDialect& dialect);
// The set-up command in the class's words: the class 2.0 capabilities command a set-up names
// ("AT+FCC=1,3,0,2,0") becomes class 2's (AT+FDCC=...); any other command stays as it is.
std::string SetupCommand(const TFaxDialect& dialect, const std::string& setup);
// Whether a station id can go between quotes on the command line: at most 20 printable ASCII
// characters, none of them the quote.
bool IsStationId(const std::string& id);
// AT+FLI="id" / AT+FLID="id"; no CR.
std::string LocalIdCommand(const TFaxDialect& dialect, const std::string& id);
// Whether the page data the modem hands over comes most significant bit first, from its answer
// to the bit order query.
bool PagesMsbFirst(const TFaxDialect& dialect, const std::string& bitOrderAnswer);
// The post-page command after a page sent apart: AT+FET=0 before another page, =2 after the
// last. No CR.
std::string PostPageCommand(bool last);

}  // namespace zqv
