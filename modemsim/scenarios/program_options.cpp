#include "modemsim/scenarios/program_options.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include "modemsim/fax/fax_call_pages.h"
#include "modemsim/scenarios/scenario_file.h"
#include "modemsim/voice/voice_source.h"

namespace zqv::sim {
namespace {

// Options that take no value.
bool IsSwitch(const std::string& key) {
  return key == "help" || key == "no-echo" || key == "no-fax" || key == "silent" ||
         key == "no-vcid" || key == "garbage" || key == "dle-sub";
}

int ToInt(const std::string& key, const std::string& value, int low, int high) {
  std::size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != value.size() || n < low || n > high)
    throw std::invalid_argument(key + ": not a number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ": '" + value + "'");
  return n;
}

milliseconds ToMs(const std::string& key, const std::string& value) {
  return milliseconds(ToInt(key, value, 0, 3600000));
}

// A factor for the line's time: above 0, at most 1000.
double ToScale(const std::string& key, const std::string& value) {
  std::size_t used = 0;
  double x = 0;
  try {
    x = std::stod(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != value.size() || !(x > 0) || x > 1000)
    throw std::invalid_argument(key + ": not a factor above 0 and at most 1000: '" + value + "'");
  return x;
}

bool ToBool(const std::string& key, const std::string& value) {
  if (value.empty() || value == "1" || value == "yes" || value == "true" || value == "on")
    return true;
  if (value == "0" || value == "no" || value == "false" || value == "off") return false;
  throw std::invalid_argument(key + ": expected yes or no: '" + value + "'");
}

std::string Outcome(const std::string& key, const std::string& value) {
  static const std::map<std::string, std::string> outcomes = {
      {"vcon", kVcon},
      {"ok", kOk},
      {"busy", kBusy},
      {"no-carrier", kNoCarrier},
      {"no-dial-tone", kNoDialTone},
      {"no-dialtone", "\r\nNO DIALTONE\r\n"},
      {"no-answer", "\r\nNO ANSWER\r\n"},
      {"error", kError},
      {"connect", kConnect},
      {"none", ""}};
  const auto it = outcomes.find(value);
  if (it == outcomes.end()) throw std::invalid_argument(key + ": unknown outcome '" + value + "'");
  return it->second;
}

std::vector<std::size_t> Cuts(const std::string& key, const std::string& value) {
  std::vector<std::size_t> cuts;
  std::size_t from = 0;
  while (from <= value.size()) {
    const std::size_t comma = std::min(value.find(',', from), value.size());
    cuts.push_back(static_cast<std::size_t>(ToInt(key, value.substr(from, comma - from), 1, 1000)));
    from = comma + 1;
  }
  return cuts;
}

// "0,1,1.0,8": the classes AT+FCLASS=? lists, each one the modem serves.
std::vector<std::string> Classes(const std::string& key, const std::string& value) {
  static const std::vector<std::string> known = {"0", "1", "1.0", "2", "2.0", "8"};
  std::vector<std::string> classes;
  std::size_t from = 0;
  while (from <= value.size()) {
    const std::size_t comma = std::min(value.find(',', from), value.size());
    const std::string c = Trim(value.substr(from, comma - from));
    if (std::find(known.begin(), known.end(), c) == known.end())
      throw std::invalid_argument(key + ": unknown class '" + c + "' (0, 1, 1.0, 2, 2.0, 8)");
    classes.push_back(c);
    from = comma + 1;
  }
  return classes;
}

// Enough for files that share settings; a file that names itself stops here.
constexpr int kMaxScenarioNesting = 16;

void ApplyScenarioFileAt(ProgramOptions& options, const std::filesystem::path& path, int depth) {
  if (depth > kMaxScenarioNesting)
    throw std::invalid_argument("scenario files nest too deep at " + path.string());
  std::ifstream file(path);
  if (!file) throw std::invalid_argument("cannot read scenario file " + path.string());
  for (const ScenarioLine& line : ReadScenarioLines(file)) {
    try {
      if (line.key == "scenario") {
        ApplyScenarioFileAt(options, line.value, depth + 1);
      } else {
        ApplyOption(options, line.key, line.value);
      }
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(path.string() + ":" + std::to_string(line.number) + ": " +
                                  e.what());
    }
  }
}

std::vector<Codec> Codecs(const std::string& key, const std::string& value) {
  std::vector<Codec> codecs;
  std::size_t from = 0;
  while (from <= value.size()) {
    const std::size_t comma = std::min(value.find(',', from), value.size());
    const std::string name = Trim(value.substr(from, comma - from));
    const auto codec = CodecFromKey(name);
    if (!codec)
      throw std::invalid_argument(key + ": unknown codec '" + name +
                                  "' (gsm, ima, ulaw, alaw, linear16, linear8s, linear8u)");
    codecs.push_back(*codec);
    from = comma + 1;
  }
  return codecs;
}

// The pages of "a.tif,b.fax", in order.
std::vector<FaxCallPage> FaxPages(const std::string& where, const std::string& files) {
  std::vector<FaxCallPage> pages;
  std::size_t from = 0;
  while (from <= files.size()) {
    const std::size_t comma = std::min(files.find(',', from), files.size());
    const std::string file = Trim(files.substr(from, comma - from));
    from = comma + 1;
    if (file.empty()) continue;
    try {
      for (FaxCallPage& page : LoadFaxCallPages(file)) pages.push_back(std::move(page));
    } catch (const std::runtime_error& e) {
      throw std::invalid_argument(where + ": " + e.what());
    }
  }
  if (pages.empty()) throw std::invalid_argument(where + ": no page file");
  return pages;
}

// "number=5551234; name=ALICE; form=spaced; ...": one incoming call, paced like a person.
IncomingCall Call(const std::string& key, const std::string& value) {
  IncomingCall call;
  call.after = milliseconds(1000);
  call.ringInterval = milliseconds(2000);
  call.keysAfter = call.endAfter = milliseconds(500);
  call.keysGap = milliseconds(200);
  std::size_t from = 0;
  while (from < value.size()) {
    const std::size_t semi = std::min(value.find(';', from), value.size());
    const std::string item = Trim(value.substr(from, semi - from));
    from = semi + 1;
    if (item.empty()) continue;
    const auto eq = item.find('=');
    const std::string name = Trim(item.substr(0, eq));
    const std::string v = eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1));
    const std::string where = key + " " + name;
    if (name == "after") {
      call.after = ToMs(where, v);
    } else if (name == "rings") {
      call.rings = ToInt(where, v, 1, 100);
    } else if (name == "ring-gap") {
      call.ringInterval = ToMs(where, v);
    } else if (name == "date") {
      call.callerId.date = v;
    } else if (name == "time") {
      call.callerId.time = v;
    } else if (name == "number") {
      call.callerId.number = v;
    } else if (name == "name") {
      call.callerId.name = v;
    } else if (name == "withheld") {
      call.callerId.number = v.empty() ? "P" : v;
    } else if (name == "form") {
      if (v == "compact") {
        call.callerId.form = CallerIdForm::Compact;
      } else if (v == "spaced") {
        call.callerId.form = CallerIdForm::Spaced;
      } else if (v == "none") {
        call.callerId.form = CallerIdForm::None;
      } else if (v == "packet") {
        call.callerId.form = CallerIdForm::Packet;
      } else if (v == "dtmf") {
        call.callerId.form = CallerIdForm::Dtmf;
      } else {
        throw std::invalid_argument(where + ": expected compact, spaced, packet, dtmf or none: '" +
                                    v + "'");
      }
    } else if (name == "cid") {
      if (v != "before" && v != "after")
        throw std::invalid_argument(where + ": expected before or after: '" + v + "'");
      call.callerIdBefore = v == "before";
    } else if (name == "bad-checksum") {
      call.badChecksum = ToBool(where, v);
      if (call.badChecksum) call.callerId.form = CallerIdForm::Packet;
    } else if (name == "waiting-number") {
      if (!call.waiting) call.waiting.emplace();
      call.waiting->number = v;
    } else if (name == "waiting-name") {
      if (!call.waiting) call.waiting.emplace();
      call.waiting->name = v;
    } else if (name == "waiting-after") {
      call.waitingAfter = ToMs(where, v);
    } else if (name == "voice") {
      call.voice = v.empty() ? std::vector<std::int16_t>() : LoadVoiceSamples(v);
    } else if (name == "keys") {
      call.keys = v;
    } else if (name == "keys-after") {
      call.keysAfter = ToMs(where, v);
    } else if (name == "keys-gap") {
      call.keysGap = ToMs(where, v);
    } else if (name == "hangup") {
      call.hangUpInGreeting = ToMs(where, v);
    } else if (name == "end") {
      if (v == "none") {
        call.endCode = 0;
      } else if (v.size() == 1) {
        call.endCode = v[0];
      } else {
        throw std::invalid_argument(where + ": expected one code letter or none: '" + v + "'");
      }
    } else if (name == "end-after") {
      call.endAfter = ToMs(where, v);
    } else if (name == "fax") {
      call.faxPages = FaxPages(where, v);
    } else if (name == "fax-id") {
      call.faxId = v;
    } else if (name == "bad-page") {
      const auto n = static_cast<std::size_t>(ToInt(where, v, 1, 10000));
      if (n > call.faxPages.size()) throw std::invalid_argument(where + ": no such page");
      call.faxPages[n - 1].bad = true;
    } else if (name == "hangup-after-page") {
      call.hangUpAfterPage = static_cast<std::size_t>(ToInt(where, v, 0, 10000));
    } else {
      throw std::invalid_argument(key + ": unknown item '" + name + "'");
    }
  }
  return call;
}

}  // namespace

std::filesystem::path DefaultPortsDir(const GetEnv& env) {
  if (const char* ports = env("ZQV_PORTS"); ports != nullptr && *ports != '\0') return ports;
  if (const char* config = env("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
    return std::filesystem::path(config) / "zqv" / "ports";
  const char* home = env("HOME");
  return std::filesystem::path(home != nullptr ? home : "") / ".config" / "zqv" / "ports";
}

void ApplyOption(ProgramOptions& o, const std::string& key, const std::string& value) {
  Scenario& s = o.scenario;
  if (key == "help") {
    o.help = true;
  } else if (key == "com") {
    o.com = ToInt(key, value, 1, 255);
  } else if (key == "ports") {
    o.portsDir = value;
  } else if (key == "scenario") {
    ApplyScenarioFile(o, value);
  } else if (key == "dial") {
    s.dial.answer = Outcome(key, value);
  } else if (key == "dial-delay") {
    s.dial.delay = s.faxDial.delay = ToMs(key, value);
  } else if (key == "answer") {
    s.answer.answer = Outcome(key, value);
  } else if (key == "answer-delay") {
    s.answer.delay = ToMs(key, value);
  } else if (key == "digits") {
    s.dialDigits = value;
  } else if (key == "digits-delay") {
    s.dialDigitsDelay = ToMs(key, value);
  } else if (key == "digits-gap") {
    s.dialDigitsGap = ToMs(key, value);
  } else if (key == "ring") {
    o.rings = ToInt(key, value, 0, 100);
  } else if (key == "ring-after") {
    o.ringAfter = ToMs(key, value);
  } else if (key == "dialect") {
    if (value == "hash") {
      s.dialect = Dialect::Hash;
    } else if (value == "v253") {
      s.dialect = Dialect::V253;
    } else {
      throw std::invalid_argument(key + ": expected hash or v253: '" + value + "'");
    }
  } else if (key == "codecs") {
    s.codecs = Codecs(key, value);
  } else if (key == "dtmf-markers") {
    s.dtmfMarkers = ToBool(key, value);
  } else if (key == "caller-id-on") {
    s.callerIdOn = ToBool(key, value);
  } else if (key == "countries") {
    s.countries = value;
  } else if (key == "no-vcid") {
    s.callerIdVcid = !ToBool(key, value);
  } else if (key == "caller-id-forget") {
    s.callerIdForget = ToBool(key, value);
  } else if (key == "wedge-after") {
    s.wedgeAfter = ToInt(key, value, 0, 1000000);
  } else if (key == "vanish-after") {
    s.vanishAfter = ToInt(key, value, 0, 1000000);
  } else if (key == "return-after") {
    s.returnAfter = ToMs(key, value);
  } else if (key == "identity") {
    // MAKER,MODEL,REVISION: what +GMI, +GMM and +GMR answer.
    const std::size_t first = value.find(',');
    const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    if (second == std::string::npos || value.find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument(key + ": expected MAKER,MODEL,REVISION: '" + value + "'");
    s.maker = value.substr(0, first);
    s.model = value.substr(first + 1, second - first - 1);
    s.revision = value.substr(second + 1);
  } else if (key == "end-after-dle-pair") {
    s.endAfterDlePair = ToBool(key, value);
  } else if (key == "call") {
    s.calls.push_back(Call(key, value));
  } else if (key == "fax-call") {
    // A fax machine calling: silent but for its calling tone when taken as a voice call.
    IncomingCall call = Call(key, "voice=; end=none");
    call.faxPages = FaxPages(key, value);
    s.calls.push_back(std::move(call));
  } else if (key == "record-file") {
    s.receiveVoice = LoadVoiceData(value);
    s.receiveSamples = LoadVoiceSamples(value);
  } else if (key == "dle-sub") {
    s.receiveUseSub = ToBool(key, value);
  } else if (key == "wav-out") {
    s.playedWav = value;
  } else if (key == "wire-out") {
    o.wireFile = value;
  } else if (key == "fax-out") {
    s.pageFile = value;
  } else if (key == "no-fax") {
    s.faxClass20 = s.faxClass2 = !ToBool(key, value);
  } else if (key == "fax-hangup") {
    s.faxDial.answer = FaxHangup(ToInt(key, value, 0, 255));
  } else if (key == "page-status") {
    s.pageAnswer = FaxHangup(ToInt(key, value, 0, 255));
  } else if (key == "fax-pace") {
    s.faxPaced = ToBool(key, value);
  } else if (key == "fax-time-scale") {
    s.faxTimeScale = ToScale(key, value);
  } else if (key == "fax-remote-id") {
    s.faxRemoteId = value;
  } else if (key == "fax-remote-caps") {
    s.faxRemoteCapabilities = value;
  } else if (key == "fax-ready") {
    if (value == "dc2") {
      s.faxReadyByte = 18;
    } else if (value == "xon") {
      s.faxReadyByte = 17;
    } else if (value == "none") {
      s.faxReadyByte = 0;
    } else {
      throw std::invalid_argument(key + ": expected dc2, xon or none: '" + value + "'");
    }
  } else if (key == "fax-classes") {
    s.class1.classes = Classes(key, value);
  } else if (key == "class1-receive") {
    s.class1.receiveFile = value;
  } else if (key == "class1-send") {
    s.class1.sendFile = value;
  } else if (key == "class1-ecm") {
    s.class1.ecm = ToBool(key, value);
  } else if (key == "class1-id") {
    s.class1.farId = value;
  } else if (key == "class1-speed") {
    s.class1.lineSpeed = ToInt(key, value, 1, 100);
  } else if (key == "class1-ftt") {
    s.class1.failTrainings = ToInt(key, value, 0, 100);
  } else if (key == "class1-rtn") {
    s.class1.rtnPages = ToInt(key, value, 0, 100);
  } else if (key == "class1-drop") {
    for (const std::size_t n : Cuts(key, value)) s.class1.dropFrames.push_back(static_cast<int>(n));
  } else if (key == "frame-ms") {
    s.framePeriod = std::chrono::microseconds(1000 * ToInt(key, value, 1, 1000));
  } else if (key == "fifo-ms") {
    s.transmitFifo = milliseconds(ToInt(key, value, 20, 60000));
  } else if (key == "ima-order") {
    if (value != "low" && value != "high")
      throw std::invalid_argument(key + ": expected low or high: '" + value + "'");
    s.imaOrder = value == "low" ? ImaOrder::LowFirst : ImaOrder::HighFirst;
  } else if (key == "flow") {
    // AT+IFC's two numbers, as the modem has them after power-on.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos)
      throw std::invalid_argument(key + ": expected two numbers 0-2, e.g. 2,2: '" + value + "'");
    s.flow.byDte = ToInt(key, value.substr(0, comma), 0, 2);
    s.flow.byDce = ToInt(key, value.substr(comma + 1), 0, 2);
  } else if (key == "delay") {
    s.commandDelay = ToMs(key, value);
  } else if (key == "no-echo") {
    s.echo = !ToBool(key, value);
  } else if (key == "silent") {
    s.silent = ToBool(key, value);
  } else if (key == "garbage") {
    if (ToBool(key, value)) o.fault.kind = AnswerFault::Kind::Garbage;
  } else if (key == "split") {
    o.fault.kind = AnswerFault::Kind::Split;
    o.fault.cuts = Cuts(key, value);
  } else if (key == "bytewise") {
    o.fault.kind = AnswerFault::Kind::Bytewise;
    o.fault.gap = ToMs(key, value);
  } else if (key == "split-gap") {
    o.fault.gap = ToMs(key, value);
  } else {
    throw std::invalid_argument("unknown option '" + key + "'");
  }
}

void ApplyScenarioFile(ProgramOptions& options, const std::filesystem::path& path) {
  ApplyScenarioFileAt(options, path, 1);
}

ProgramOptions ParseProgramOptions(const std::vector<std::string>& args, const GetEnv& env) {
  ProgramOptions options;
  // People get a modem that takes its time like a real one; tests set their own pace.
  options.scenario.dial.delay = options.scenario.faxDial.delay = milliseconds(300);
  options.scenario.answer.delay = milliseconds(100);
  options.scenario.dialDigitsDelay = milliseconds(1000);
  options.scenario.dialDigitsGap = milliseconds(200);
  options.scenario.faxPaced = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) throw std::invalid_argument("unexpected argument '" + arg + "'");
    std::string key = arg.substr(2);
    std::string value;
    if (const auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key.resize(eq);
    } else if (!IsSwitch(key)) {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      value = args[++i];
    }
    ApplyOption(options, key, value);
  }
  if (options.portsDir.empty()) options.portsDir = DefaultPortsDir(env);
  if (!options.help && options.com == 0) throw std::invalid_argument("--com N is required");
  return options;
}

std::string ProgramUsage() {
  return R"(Usage: zqv-modemsim --com N [options]

A simulated voice/fax modem on a pseudo-terminal. It registers itself as "COMN" in the ports
directory, prints its device, logs every command (<-) and answer (->) it sees, and runs until
Ctrl-C or SIGTERM, removing its registration.

Port:
  --com N              the COM number to register (1-255)
  --ports DIR          ports directory (default $ZQV_PORTS, else
                       ${XDG_CONFIG_HOME:-$HOME/.config}/zqv/ports; created if missing)
  --scenario FILE      take settings from FILE: one "name = value" per line, names as the
                       options below without "--"; a '#' at the start of a line or after a
                       blank starts a comment (so "digits = 12#" keeps its #); a value may be
                       quoted ("#"); read where it stands among the flags, so later flags
                       override it

Dialect:
  --dialect hash|v253  the voice command set: hash, the "#" set (AT#CLS=8, AT#VTX, GSM
                       frames; the default), or v253, a strict modem of the +V set only:
                       ERROR to what it does not know (every "#" command), ATV0 numeric
                       results, ATQ1, AT+VSM codecs, a play ends with OK, a record on DLE !
  --codecs LIST        codecs AT+VSM=? lists (v253): gsm, ima, ulaw, alaw, linear16,
                       linear8s, linear8u, comma-separated (all but gsm)
  --dtmf-markers yes|no
                       send each DTMF digit as DLE / DLE digit DLE ~
  --caller-id-on yes|no
                       report caller ID before AT+VCID=1 / AT#CID=1 asks for it (no)
  --countries LIST     the T.35 country codes AT+GCI=? lists, e.g. B4,B5 (09,31,3C,42,
                       53,7B,B4,B5); empty: no +GCI
  --no-vcid            AT+VCID answers ERROR: caller ID is turned on with AT#CID=1 only
  --caller-id-forget yes|no
                       ATH turns caller-ID reporting off again (no)

Voice calls:
  --dial OUTCOME       answer to a voice ATD: vcon (the default), ok, busy, no-carrier,
                       no-dial-tone, no-dialtone, no-answer, error, connect, or none
                       (never answers)
  --dial-delay MS      time before the dial answer, voice or fax (300)
  --answer OUTCOME     answer to ATA, the same choices (vcon)
  --answer-delay MS    time before it (100)
  --digits TEXT        DTMF digits and tones (0-9 * # A-D, b busy, c calling, e, s silence)
                       sent as DLE codes after every answered dial
  --digits-delay MS    time from the dial answer to the first digit (1000)
  --digits-gap MS      time between digits (200)
  --ring N             an incoming call: RING N times, 2 s apart ...
  --ring-after MS      ... starting this long after the start (1000)
  --call ITEMS         an incoming call, after those before it; ITEMS are "item=value"
                       items split by ';': after MS (1000, from the start or the end of the
                       call before), rings N (2), ring-gap MS (2000), date MMDD, time HHMM,
                       number N, name TEXT, withheld P|O (the number), form
                       compact|spaced|packet|dtmf|none (caller ID as lines NMBR=.. or
                       NMBR = .., as an MDMF packet on a MESG= line, or as DTMF digits
                       A<number># or D1# withheld, each a DLE code), cid before|after (the
                       first RING; dtmf: before, the others: after), bad-checksum yes (a
                       packet whose checksum does not hold), waiting-number N, waiting-name
                       TEXT, waiting-after MS (a second caller's caller ID that far into
                       the answered call: call waiting), voice
                       FILE (what the caller says; empty: silence), keys TEXT, keys-after
                       MS, keys-gap MS, hangup MS (hangs up that far into the greeting: DLE
                       b, then silence), end CODE|none (sent after the voice: b), end-after
                       MS (500), fax FILE[,FILE] (a fax caller: the pages it sends, from
                       T.4 page data files or TIFF files), fax-id TEXT, bad-page N (reported
                       +FPS:2), hangup-after-page N (announces more, then hangs up). The call
                       ends with ATH; the next then starts.
  --fax-call FILE[,FILE]
                       an incoming fax call of these pages (as --call "fax=..; voice=;
                       end=none"); taken as a voice call it sends DLE c, its calling tone
  --record-file FILE   voice sent by AT#VRX: a 16-bit PCM WAV at 8000 Hz, a file of 38-byte
                       voice frames, or of 33-byte GSM frames; silence after its end
  --dle-sub yes|no     send DLE DLE in received voice as DLE SUB
  --wav-out FILE       write everything played to the modem (AT#VTX), decoded, as a WAV file
  --frame-ms MS        line pace: one voice frame per MS milliseconds (20)
  --fifo-ms MS         voice transmit FIFO, in milliseconds of voice at the line pace (500)
  --flow A,B           AT+IFC after power-on and ATZ: 0 none, 1 XON/XOFF, 2 RTS/CTS (2,2)
  --ima-order low|high IMA ADPCM's earlier sample in the low (V.253 modems) or high nibble
  --wire-out FILE      at the end, write every byte the terminal sent to FILE

Fax (class 2.0, and class 2):
  --fax-out FILE       write the received page data (DLE-decoded) to FILE
  --no-fax             fax classes unsupported: AT#CLS=2.0 and AT+FCLASS=2.0 answer ERROR
  --fax-hangup NN      the fax dial fails with the hang-up status +FHS:NN
  --page-status NN     after each page report +FHS:NN and OK
  --fax-ready dc2|xon|none
                       byte sent after the CONNECT of AT+FDT (class 2: xon, class 2.0: none)
  --fax-pace yes|no    take and send page data at the session's bit rate, as a line would (yes)
  --fax-time-scale X   the line's time multiplied by X: 0.1 carries pages ten times as fast (1)
  --fax-remote-id TEXT the id the far end of a fax dial reports (+FCI) ("+1 555 0199")
  --fax-remote-caps VR,BR,WD,LN,DF,EC,BF,ST
                       what the far end of a fax dial offers (+FIS) (1,5,0,2,0,0,0,0)

Fax class 1 and 1.0 (a T.31 modem; the far end is a T.30 fax machine):
  --fax-classes LIST   the classes AT+FCLASS=? lists and the modem serves, e.g.
                       0,1,1.0,2,2.0,8 or 0,1,1.0,8 (class 1 only) or 0,1,1.0 (no voice);
                       class 1 is served only when listed (default 0,2,2.0,8)
  --class1-receive FILE
                       a class 1 dial reaches a fax machine that receives into this TIFF
                       file (without it, nobody answers: NO CARRIER)
  --class1-send FILE   a class 1 ATA takes a call from a fax machine that sends this TIFF
                       file's pages (without it, NO CARRIER)
  --class1-ecm yes|no  the far end offers and takes error correction (yes)
  --class1-id TEXT     the far end's station id (+1 555 0199)
  --class1-speed K     the line runs K times faster than real time (1), for a terminal
                       whose own timers run K times faster
  --class1-ftt N       the far end refuses the first N trainings it hears (FTT)
  --class1-rtn N       the far end answers the first N pages with RTN in place of MCF
  --class1-drop LIST   frames the far end sends (counted from 1 in the call, e.g. 2,5)
                       arrive as no frame at all

Faults:
  --delay MS           wait this long before every command's answer
  --no-echo            start with echo off (as after ATE0)
  --silent             never answer anything, echo included
  --garbage            answer with line noise instead of result codes
  --split CUTS         send answers in pieces cut at these offsets (e.g. 2,4) ...
  --split-gap MS       ... this long apart (20)
  --bytewise MS        send answers one byte at a time, MS apart
  --wedge-after N      after N command lines answer nothing, echo included, until the
                       port is closed and opened again (0: never)
  --vanish-after N     after N command lines unplug the modem: its ports entry and
                       terminal go (0: never) ...
  --return-after MS    ... and plug it in again MS later on another terminal, under the
                       same ports entry
  --identity MAKER,MODEL,REVISION
                       what AT+GMI, AT+GMM (and ATI3) and AT+GMR answer
                       (ZQV,modemsim V.253 voice/fax modem,1.0)
  --end-after-dle-pair yes|no
                       V.253: end a play on DLE ETX and a record on DLE ! only right after
                       DLE DLE, as some modems do (no)
  --help               this text
)";
}

}  // namespace zqv::sim
