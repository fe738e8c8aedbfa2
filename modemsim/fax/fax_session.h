#pragma once

#include <string>
#include <string_view>

namespace zqv::sim {

// The words one fax service class reports a call in. Class 2.0 has the names the standard
// gave it; the pre-standard class 2 spells each report its own way.
struct FaxWords {
  const char* connection;    // the far end is a fax machine: +FCO / +FCON
  const char* calledId;      // the called station's id (CSI): +FCI: / +FCSI:
  const char* capabilities;  // the far end's capabilities (DIS): +FIS: / +FDIS:
  const char* session;       // the session settled on (DCS): +FCS: / +FDCS:
  const char* callerId;      // the calling station's id (TSI): +FTI: / +FTSI:
  const char* pageStatus;    // the status of a page: +FPS: / +FPTS:
  const char* hangup;        // the end of the call: +FHS: / +FHNG:
};

FaxWords WordsOf(bool class2);

// A hang-up status report and OK in the class's words. Both classes write the status with
// the same digits; class 2.0 gives it two of them ("+FHS:00", "+FHNG:0").
std::string ClassHangup(bool class2, int status);

// The values of a capability or session text ("vr,br,wd,ln,df,ec,bf,st"): the fields the
// text leaves out or empty ("1,3", "=,,0") are taken from `base`.
std::string FillFaxParameters(std::string_view text, std::string_view base);

// What two stations settle on: each field the lesser of the two, since neither may be asked
// for more than it offered; the scan time is the receiver's (`receiver`'s last field).
std::string SettleFaxSession(std::string_view offer, std::string_view receiver);

// Bytes a second that the session's bit rate (its second field, 2400 to 14400 bit/s) carries.
int FaxSessionBytesPerSecond(std::string_view session);

}  // namespace zqv::sim
