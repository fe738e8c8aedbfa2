#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "modemsim/fax/class1/class1_settings.h"
#include "modemsim/voice/codecs.h"

namespace zqv::sim {

using std::chrono::milliseconds;

// Result texts as a verbose modem frames them.
inline constexpr const char* kOk = "\r\nOK\r\n";
inline constexpr const char* kError = "\r\nERROR\r\n";
inline constexpr const char* kConnect = "\r\nCONNECT\r\n";
inline constexpr const char* kVcon = "\r\nVCON\r\n";
inline constexpr const char* kRing = "\r\nRING\r\n";
inline constexpr const char* kBusy = "\r\nBUSY\r\n";
inline constexpr const char* kNoCarrier = "\r\nNO CARRIER\r\n";
inline constexpr const char* kNoDialTone = "\r\nNO DIAL TONE\r\n";

// Fax capabilities (vr,br,wd,ln,df,ec,bf,st) the modem reports until the terminal sets others:
// fine resolution, 14400 bit/s, A4 width, any length, 1-D coding.
inline constexpr const char* kFaxCapabilities = "1,5,0,2,0,0,0,0";

// "\r\n+FHS:nn\r\n\r\nOK\r\n": a class 2.0 hang-up status report and OK.
std::string FaxHangup(int status);

// How the modem answers one call it places (ATD) or takes (ATA).
struct CallPlan {
  milliseconds delay{5};
  // The whole answer text; nullopt for the usual one (VCON for voice, the connection reports
  // and OK for fax); an empty text for no answer at all.
  std::optional<std::string> answer;
};

// Moments that scripted actions hang on. Each action waits for the next time its moment
// comes, then runs `after` later, once.
enum class Anchor {
  Now,            // when scripted
  DialAnswer,     // the answer to ATD went out
  Answer,         // the answer to ATA went out
  TransmitStart,  // CONNECT of a voice transmit went out
  ReceiveStart,   // CONNECT of a voice receive went out
  PageStart,      // CONNECT of a fax page went out
};

struct Action {
  enum class Kind {
    Codes,          // DLE codes: text holds one character per code ('0'-'9' '*' '#' 'b' 'c' ...)
    Raw,            // bytes as they are (garbage, a stray result code)
    Ring,           // "\r\nRING\r\n" count times, interval apart; ATA then answers the call
    StallReading,   // stop reading the terminal (its writes back up) ...
    ResumeReading,  // ... and read again
    Vanish,         // close the modem's side of the terminal for good
  };
  Kind kind = Kind::Codes;
  std::string text;
  int count = 1;
  milliseconds interval{0};  // between codes or rings

  static Action Codes(std::string codes, milliseconds gap = milliseconds(0)) {
    return {Kind::Codes, std::move(codes), 1, gap};
  }
  static Action Raw(std::string bytes) { return {Kind::Raw, std::move(bytes), 1, {}}; }
  static Action Ring(int n = 1, milliseconds gap = milliseconds(20)) {
    return {Kind::Ring, {}, n, gap};
  }
  static Action Stall() { return {Kind::StallReading, {}, 1, {}}; }
  static Action Resume() { return {Kind::ResumeReading, {}, 1, {}}; }
  static Action Unplug() { return {Kind::Vanish, {}, 1, {}}; }
};

// The voice command set the modem speaks. Hash: the "#" set (AT#CLS=8, AT#VTX, GSM frames),
// lenient about commands it does not know. V253: only the +V set, strict like a real one:
// unknown commands, every "#" one included, answer ERROR; ATV0 and ATQ1 take effect; voice in
// the codec AT+VSM chose; a play ends with OK, a record on DLE !.
enum class Dialect { Hash, V253 };

// How a modem reports the caller ID of a ringing call.
enum class CallerIdForm {
  None,     // no report
  Compact,  // formatted lines "NMBR=5551234"
  Spaced,   // formatted lines "NMBR = 5551234"
  Packet,   // unformatted: the MDMF packet in hex on one "MESG=" line
  Dtmf,     // the digits the exchange sent as DTMF, each a DLE code: "A5551234#", "D1#"
};

// The report's values; an empty one is left out. A withheld number is "P" (private) or "O" (out
// of area), as modems send it (as DTMF: D1 and D3).
struct CallerId {
  std::string date;    // MMDD
  std::string time;    // HHMM
  std::string number;  // NMBR
  std::string name;    // NAME
  CallerIdForm form = CallerIdForm::Compact;
};

// One page a fax caller sends: T.4 data, each byte's least significant bit first on the line,
// as a page data file holds it.
struct FaxCallPage {
  std::string data;
  bool bad = false;  // the modem reports it received badly (+FPS:2)
};

// A call coming in: it rings, the caller-ID lines follow the first RING when the modem reports
// caller ID, and the caller gives up after the last ring unless ATA took the call. Once
// answered, the caller speaks into each voice receive, then sends `endCode` (busy tone: hung up;
// 's' silence, 'q' quiet) `endAfter` later. The call ends with ATH; the next one then starts.
struct IncomingCall {
  milliseconds after{20};  // from when it was queued, or from the end of the call before
  int rings = 2;
  milliseconds ringInterval{20};
  CallerId callerId;
  // The report before the first RING (as on lines that signal first, and most DTMF lines) or in
  // the silence after it; nullopt: before for DTMF, after for the other forms.
  std::optional<bool> callerIdBefore;
  bool badChecksum = false;  // a Packet report's checksum byte is off by one
  // What the caller says, 8000 Hz: nullopt for the scenario's received voice, empty for silence.
  std::optional<std::vector<std::int16_t>> voice;
  std::string keys;            // DLE codes (keys, tones) after the answer ...
  milliseconds keysAfter{20};  // ... this long after it, ...
  milliseconds keysGap{0};     // ... this far apart
  // Hangs up this long into the first play after the answer: DLE b (busy tone), then silence
  // (a receive gets DLE s `endAfter` into it).
  std::optional<milliseconds> hangUpInGreeting;
  char endCode = 'b';  // 0: none
  milliseconds endAfter{20};
  // A fax caller: the pages it sends when the call is answered in class 2.0. Answered as a
  // voice call, it sounds its calling tone (DLE c) callingToneAfter into the call and every
  // callingToneGap after that until the call is answered as fax or ends.
  std::vector<FaxCallPage> faxPages;
  std::string faxId = "+1 555 0100";           // its station id (+FTI)
  std::string faxSession = kFaxCapabilities;   // the session it settles on (+FCS)
  std::optional<std::size_t> hangUpAfterPage;  // announces more, then hangs up after this page
  milliseconds callingToneAfter{20};
  milliseconds callingToneGap{500};
  // A second caller while this call is answered (call waiting): its caller ID, in this call's
  // form, waitingAfter into the call, once the modem is back in command mode.
  std::optional<CallerId> waiting;
  milliseconds waitingAfter{20};

  bool CallerIdBefore() const {
    return callerIdBefore.value_or(callerId.form == CallerIdForm::Dtmf);
  }
};

// A fault in how answers (result texts, not echo or data) go out. Applies to the next `count`
// answers, or to all with a negative count.
struct AnswerFault {
  enum class Kind { None, Silent, Garbage, Split, Bytewise };
  Kind kind = Kind::None;
  int count = -1;
  std::string garbage = "\x7f\xfe~#\x80+F\r";  // sent in place of the answer
  std::vector<std::size_t> cuts;               // Split: offsets into the answer text
  milliseconds gap{20};                        // Split, Bytewise: pause between pieces
};

// AT+IFC's two settings: how the terminal holds the modem's output (byDte) and how the modem
// holds the terminal's (byDce); 0 none, 1 XON/XOFF in band, 2 RTS/CTS.
struct FlowControl {
  int byDte = 2;
  int byDce = 2;
};

// The modem's standing behaviour. Per-call outcomes are queued on the SimModem.
struct Scenario {
  Dialect dialect = Dialect::Hash;
  // Codecs AT+VSM=? lists (V253); the first in number order is selected until AT+VSM chooses.
  std::vector<Codec> codecs = {Codec::Linear8u, Codec::Linear8s, Codec::Ulaw,
                               Codec::Alaw,     Codec::Ima,      Codec::Linear16};
  bool dtmfMarkers = false;  // a DTMF digit sent as DLE / DLE digit DLE ~
  bool callerIdOn = false;   // caller-ID reporting before AT+VCID=1 or AT#CID=1 (and after ATZ)
  // The T.35 country codes AT+GCI=? lists ("B4,B5": upper-case hex, comma-separated); empty:
  // the modem has no +GCI.
  std::string countries = "09,31,3C,42,53,7B,B4,B5";
  bool callerIdVcid = true;     // false: AT+VCID answers ERROR, as a modem that takes AT#CID only
  bool callerIdForget = false;  // ATH turns caller-ID reporting off, as some modems do
  // After this many command lines the modem answers nothing, echo included, until its port is
  // closed and opened again (its line settings set anew); 0: never. Once.
  int wedgeAfter = 0;
  // After this many command lines the modem is unplugged (its ports entry and terminal go);
  // 0: never. With returnAfter it is plugged in again that much later, on another terminal
  // under the same ports entry, as a USB modem that re-enumerates comes back.
  int vanishAfter = 0;
  std::optional<milliseconds> returnAfter;
  // What the modem says it is: AT+GMI, AT+GMM (and ATI3), AT+GMR and the fax classes' names.
  std::string maker = "ZQV";
  std::string model = "modemsim V.253 voice/fax modem";
  std::string revision = "1.0";
  // V.253: a play ends only on DLE ETX, and a record only on DLE !, sent right after an
  // escaped DLE (DLE DLE), as some modems want it; a bare end code is taken as nothing.
  bool endAfterDlePair = false;
  std::vector<IncomingCall> calls;  // placed one after another from the start

  bool echo = true;                              // until ATE0
  bool silent = false;                           // never answers anything, echo included
  milliseconds commandDelay{0};                  // before every immediate answer
  std::chrono::microseconds framePeriod{20000};  // line pace of one 38-byte voice frame
  // The voice transmit FIFO, as playing time: with RTS/CTS the modem stops reading when it is
  // full, with XON/XOFF it sends XOFF, without flow control what does not fit is lost.
  milliseconds transmitFifo{500};
  FlowControl flow;                        // AT+IFC after power-on and ATZ
  ImaOrder imaOrder = ImaOrder::LowFirst;  // both directions

  CallPlan dial;     // ATD in voice (or data) class when no per-call plan is queued
  CallPlan faxDial;  // ATD in a fax class likewise
  CallPlan answer;   // ATA likewise
  // DLE codes sent after every answered dial: dialDigitsDelay after the answer, spaced apart.
  std::string dialDigits;
  milliseconds dialDigitsDelay{100};
  milliseconds dialDigitsGap{0};
  // Abandoning a call that has not been answered yet, because the terminal sent something.
  std::string dialAbortAnswer = kNoCarrier;

  std::string transmitAnswer = kConnect;  // AT#VTX; anything but CONNECT starts no transmit
  std::string receiveAnswer = kConnect;   // AT#VRX likewise
  std::string receiveVoice;               // bytes played by a voice receive, then silence
  // The same voice as audio, for a receive in a codec other than GSM; when empty, receiveVoice
  // decoded stands in (and when receiveVoice is empty, these encoded stand in for it).
  std::vector<std::int16_t> receiveSamples;
  bool receiveUseSub = false;  // DLE DLE in received voice sent as DLE SUB

  bool faxClass20 = true;             // false: AT#CLS=2.0 and AT+FCLASS=2.0 answer ERROR
  bool faxClass2 = true;              // likewise for class 2
  std::string pageAnswer;             // after a fax page; empty for the usual page status
  std::string sendAnswer = kConnect;  // AT+FDT
  // Sent after the CONNECT of AT+FDT when not 0 (DC2 = 18, XON = 17); nullopt for the class's
  // own: XON in class 2, nothing in class 2.0.
  std::optional<char> faxReadyByte;
  // Page data taken, and a fax caller's pages sent, no faster than the session's bit rate ...
  bool faxPaced = false;
  double faxTimeScale =
      1.0;  // ... with the line's time multiplied by this (0.01: 100 times as fast)
  // The far end of a fax dial: its id (+FCI, +FCSI) and the capabilities it offers (+FIS,
  // +FDIS); the session is what both it and the terminal's +FCC/+FIS allow.
  std::string faxRemoteId = "+1 555 0199";
  std::string faxRemoteCapabilities = kFaxCapabilities;

  Class1Settings class1;  // the class 1 modem and its far end

  std::filesystem::path playedWav;  // rewritten with all decoded voice after each transmit
  std::filesystem::path pageFile;   // rewritten with all fax page bytes after each page
};

}  // namespace zqv::sim
