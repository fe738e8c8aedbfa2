#include "tools/zqv/arguments.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <tuple>
#include <utility>

#include "tools/zqv/dial_number.h"
#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

// A whole decimal token from `least` up to the int32 maximum.
std::optional<std::int32_t> ParseCount(const std::string& token, std::int32_t least = 0) {
  std::int32_t value = 0;
  const char* end = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(token.data(), end, value);
  if (token.empty() || ec != std::errc() || ptr != end || value < least) return std::nullopt;
  return value;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return next_ >= args_.size(); }
  const std::string& Peek() const { return args_[next_]; }
  std::string Take() { return args_[next_++]; }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
};

struct Failure {
  std::string message;
};

// Takes the text argument a step or option needs.
std::string TakeText(Reader& in, const std::string& what, const std::string& name) {
  if (in.Done()) throw Failure{what + " needs " + name};
  return in.Take();
}

std::int32_t TakeNumber(Reader& in, const std::string& what, const std::string& name,
                        std::int32_t least) {
  const std::string token = TakeText(in, what, name);
  const auto value = ParseCount(token, least);
  if (!value) {
    throw Failure{what + ": " + name + " must be a whole number from " + std::to_string(least) +
                  " to 2147483647, not '" + token + "'"};
  }
  return *value;
}

bool IsDigits(const std::string& token) {
  return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

// A trailing time limit is taken when the next argument is a number: no step is named so.
// A limit of 0 would fail the step before the modem could answer.
std::optional<std::int32_t> TakeOptionalLimit(Reader& in, const std::string& what) {
  if (in.Done() || !IsDigits(in.Peek())) return std::nullopt;
  return TakeNumber(in, what, "TIMEOUT_MS", 1);
}

std::string TakeFiles(Reader& in, const std::string& what) {
  std::string files = TakeText(in, what, "FILES");
  if (SplitFileList(files).empty()) throw Failure{what + ": FILES names no file"};
  return files;
}

// The number as the digits dialled; a voice call needs some, a fax's empty NUMBER dials nothing.
std::string TakeDialNumber(Reader& in, const std::string& what, const std::string& intlPrefix) {
  const std::string written = TakeText(in, what, "NUMBER");
  const auto number = DialedDigits(written, intlPrefix);
  if (!number || !IsDialString(*number)) {
    throw Failure{what + ": NUMBER must be a phone number (digits, * # A-D, T P W , @ ! and one " +
                  "final ;, a leading + and blanks - ( ) . as people write them), not '" +
                  zqv::PrintableText(written) + "'"};
  }
  // Modifiers alone (",", "W", ";") would send a dial that calls no one.
  const bool noKeys = number->find_first_of("0123456789*#ABCDabcd") == std::string::npos;
  if (noKeys && (what == "dial" || !written.empty())) {
    throw Failure{what + ": NUMBER has no digits to dial"};
  }
  return *number;
}

// A fax received into FILE.pdf is written as FILE.tif, then as the PDF.
void MarkPdfTarget(Step& step) {
  std::filesystem::path file(step.files);
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".pdf") return;
  step.pdf = true;
  step.converted = file.replace_extension(".tif").string();
}

Step TakeStep(Reader& in, const std::string& intlPrefix) {
  const std::string word = in.Take();
  Step step;
  if (word == "open") {
    step.kind = StepKind::Open;
  } else if (word == "close") {
    step.kind = StepKind::Close;
  } else if (word == "dial") {
    step.kind = StepKind::Dial;
    step.number = TakeDialNumber(in, word, intlPrefix);
  } else if (word == "hangup") {
    step.kind = StepKind::HangUp;
  } else if (word == "dtmf") {
    step.kind = StepKind::Dtmf;
    step.count = TakeNumber(in, word, "COUNT", 1);
    step.limitMs = TakeOptionalLimit(in, word);
  } else if (word == "play") {
    step.kind = StepKind::Play;
    step.files = TakeFiles(in, word);
    step.limitMs = TakeOptionalLimit(in, word);
  } else if (word == "stop-after") {
    step.kind = StepKind::StopAfter;
    step.limitMs = TakeNumber(in, word, "MS", 0);
  } else if (word == "fax") {
    step.kind = StepKind::Fax;
    step.number = TakeDialNumber(in, word, intlPrefix);
    step.files = TakeFiles(in, word);
    step.limitMs = TakeOptionalLimit(in, word);
  } else if (word == "answer") {
    step.kind = StepKind::Answer;
  } else if (word == "record") {
    step.kind = StepKind::Record;
    step.files = TakeText(in, word, "FILE");
    step.count = TakeNumber(in, word, "SECONDS", 1);
    if (step.count > kMostRecordSeconds) {
      throw Failure{"record: SECONDS must be from 1 to " + std::to_string(kMostRecordSeconds)};
    }
  } else if (word == "wait-ring") {
    step.kind = StepKind::WaitRing;
    step.limitMs = TakeOptionalLimit(in, word);
  } else if (word == "fax-receive") {
    step.kind = StepKind::FaxReceive;
    step.files = TakeText(in, word, "FILE");
    MarkPdfTarget(step);
    step.limitMs = TakeOptionalLimit(in, word);
  } else if (word.starts_with("-")) {
    throw Failure{"options go before the steps: '" + word + "'"};
  } else {
    throw Failure{"unknown step '" + word + "'"};
  }
  return step;
}

// --pages FROM-TO, FROM-, -TO or N.
void TakePages(const std::string& text, FaxPageOptions& fax) {
  const auto dash = text.find('-');
  const auto number = [&](const std::string& part, std::int32_t otherwise) {
    if (part.empty()) return otherwise;
    const auto n = ParseCount(part);
    if (!n || *n < 1) throw Failure{"--pages needs FROM-TO, pages from 1, not '" + text + "'"};
    return *n;
  };
  fax.firstPage = number(text.substr(0, dash), 1);
  fax.lastPage = dash == std::string::npos ? fax.firstPage : number(text.substr(dash + 1), 0);
  if (text.empty() || (fax.lastPage != 0 && fax.lastPage < fax.firstPage)) {
    throw Failure{"--pages needs FROM-TO, pages from 1, not '" + text + "'"};
  }
}

bool NeedsOpenPort(StepKind kind) {
  return kind != StepKind::Open && kind != StepKind::Close && kind != StepKind::StopAfter;
}

// The component would wait out the step's whole limit on a closed port: refuse it now.
void CheckPortOrder(const std::vector<Step>& steps) {
  bool open = false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    // A call that begins with its ring opens the port itself (wait-ring, fax-receive).
    if (step.kind == StepKind::Open || step.kind == StepKind::WaitRing ||
        step.kind == StepKind::FaxReceive) {
      open = true;
    }
    if (step.kind == StepKind::Close) open = false;
    if (open || !NeedsOpenPort(step.kind)) continue;
    throw Failure{"step " + std::to_string(i + 1) + " (" + step.Text() +
                  ") needs an open port: put 'open' before it"};
  }
}

// "--name VALUE" or "--name=VALUE".
std::optional<std::string> TakeOptionValue(Reader& in, const std::string& arg,
                                           const std::string& name) {
  if (arg == name) return TakeText(in, name, "a value");
  if (arg.starts_with(name + "=")) return arg.substr(name.size() + 1);
  return std::nullopt;
}

MachineOptions TakeMachine(Reader& in) {
  const std::string what = "answer-machine";
  MachineOptions machine;
  bool greeting = false;
  bool messages = false;
  while (!in.Done()) {
    const std::string arg = in.Take();
    if (auto file = TakeOptionValue(in, arg, "--greeting")) {
      machine.greeting = *file;
      greeting = true;
    } else if (auto dir = TakeOptionValue(in, arg, "--messages")) {
      machine.messages = *dir;
      messages = true;
    } else if (auto rings = TakeOptionValue(in, arg, "--rings")) {
      const auto n = ParseCount(*rings);
      if (!n || *n < 1)
        throw Failure{what + ": --rings needs a number from 1 up, not '" + *rings + "'"};
      machine.rings = *n;
    } else if (auto max = TakeOptionValue(in, arg, "--max")) {
      const auto n = ParseCount(*max);
      if (!n || *n < 1 || *n > kMostRecordSeconds) {
        throw Failure{what + ": --max needs SECONDS from 1 to " +
                      std::to_string(kMostRecordSeconds) + ", not '" + *max + "'"};
      }
      machine.maxSeconds = *n;
    } else if (auto format = TakeOptionValue(in, arg, "--fax-format")) {
      if (*format != "pdf" && *format != "tif") {
        throw Failure{what + ": --fax-format needs pdf or tif, not '" + *format + "'"};
      }
      machine.faxPdf = *format == "pdf";
    } else {
      throw Failure{what + ": unknown argument '" + arg + "'"};
    }
  }
  if (!greeting || machine.greeting.empty()) throw Failure{what + " needs --greeting FILE"};
  if (!messages || machine.messages.empty()) throw Failure{what + " needs --messages DIR"};
  return machine;
}

std::int32_t TakeSeconds(const std::string& what, const std::string& option,
                         const std::string& text, std::int32_t most) {
  const auto n = ParseCount(text);
  if (!n || *n < 1 || *n > most) {
    throw Failure{what + ": " + option + " needs a number from 1 to " + std::to_string(most) +
                  ", not '" + text + "'"};
  }
  return *n;
}

AttendantOptions TakeAttendant(Reader& in) {
  const std::string what = "attendant";
  AttendantOptions a;
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"--config", &a.config},   {"--greeting", &a.greeting}, {"--prompt", &a.prompt},
      {"--refusal", &a.refusal}, {"--messages", &a.messages}, {"--db", &a.db},
      {"--hook", &a.hook},       {"--webhook", &a.webhook},   {"--web", &a.web}};
  const std::pair<const char*, std::vector<std::string>*> lists[] = {{"--allow", &a.allow},
                                                                     {"--block", &a.block}};
  const std::tuple<const char*, std::optional<std::int32_t>*, std::int32_t> counts[] = {
      {"--rings", &a.rings, 100},
      {"--max", &a.maxSeconds, kMostRecordSeconds},
      {"--gate", &a.gateSeconds, 600}};
  while (!in.Done()) {
    const std::string arg = in.Take();
    bool taken = false;
    for (const auto& [name, to] : texts) {
      if (taken) break;
      if (auto value = TakeOptionValue(in, arg, name)) *to = *value, taken = true;
    }
    for (const auto& [name, to] : lists) {
      if (taken) break;
      if (auto value = TakeOptionValue(in, arg, name)) to->push_back(*value), taken = true;
    }
    for (const auto& [name, to, most] : counts) {
      if (taken) break;
      if (auto value = TakeOptionValue(in, arg, name)) {
        *to = TakeSeconds(what, name, *value, most);
        taken = true;
      }
    }
    if (!taken) throw Failure{what + ": unknown argument '" + arg + "'"};
  }
  if (!a.config && !a.messages) throw Failure{what + " needs --config FILE or --messages DIR"};
  return a;
}

Options Parse(const std::vector<std::string>& args) {
  Options options;
  bool prefixGiven = false;
  Reader in(args);
  while (!in.Done() && in.Peek().starts_with("-")) {
    const std::string arg = in.Take();
    if (arg == "--") break;
    if (arg == "--simulate") {
      options.simulate = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--no-quirks") {
      options.quirks = false;
    } else if (auto seconds = TakeOptionValue(in, arg, "--line-recovery")) {
      std::int32_t n = -1;
      const char* last = seconds->data() + seconds->size();
      const auto [end, err] = std::from_chars(seconds->data(), last, n);
      if (seconds->empty() || err != std::errc() || end != last || n < 0 || n > 86400) {
        throw Failure{"--line-recovery needs seconds from 0 to 86400, not '" +
                      zqv::PrintableText(*seconds) + "'"};
      }
      options.lineRecoverySeconds = n;
    } else if (arg == "--dither") {
      options.fax.dither = true;
    } else if (arg == "--no-header") {
      options.fax.header = false;
    } else if (auto header = TakeOptionValue(in, arg, "--header")) {
      options.fax.headerText = *header;
    } else if (auto pages = TakeOptionValue(in, arg, "--pages")) {
      TakePages(*pages, options.fax);
    } else if (auto paper = TakeOptionValue(in, arg, "--paper")) {
      if (*paper != "a4" && *paper != "letter") {
        throw Failure{"--paper needs a4 or letter, not '" + *paper + "'"};
      }
      options.fax.letter = *paper == "letter";
    } else if (auto port = TakeOptionValue(in, arg, "--port")) {
      const auto number = ParseCount(*port);
      if (!number || *number < 1) {
        throw Failure{"--port needs a port number from 1 up, not '" + *port + "'"};
      }
      options.port = number;
    } else if (auto settings = TakeOptionValue(in, arg, "--settings")) {
      options.settings = *settings;
    } else if (auto init = TakeOptionValue(in, arg, "--init")) {
      options.initString = *init;
    } else if (auto end = TakeOptionValue(in, arg, "--end-of-input")) {
      options.endOfInput = *end;
    } else if (auto prefix = TakeOptionValue(in, arg, "--intl-prefix")) {
      if (!IsIntlPrefix(*prefix)) {
        throw Failure{"--intl-prefix needs the digits dialled for a leading +, not '" +
                      zqv::PrintableText(*prefix) + "'"};
      }
      options.intlPrefix = *prefix;
      prefixGiven = true;
    } else if (auto callerId = TakeOptionValue(in, arg, "--caller-id")) {
      if (*callerId != "on" && *callerId != "off") {
        throw Failure{"--caller-id needs on or off, not '" + zqv::PrintableText(*callerId) + "'"};
      }
      options.callerId =
          *callerId == "on" ? zqv::TCallerIdReporting::On : zqv::TCallerIdReporting::Off;
    } else if (auto country = TakeOptionValue(in, arg, "--country")) {
      const auto countryPrefix = IntlPrefixOf(*country);
      if (!countryPrefix) {
        throw Failure{"--country needs a two-letter country code such as US or DE, not '" +
                      zqv::PrintableText(*country) + "'"};
      }
      options.country = std::string{static_cast<char>(std::toupper((*country)[0])),
                                    static_cast<char>(std::toupper((*country)[1]))};
      if (!prefixGiven) options.intlPrefix = *countryPrefix;
    } else if (auto dialect = TakeOptionValue(in, arg, "--dialect")) {
      if (*dialect == "hash") {
        options.dialect = zqv::TDialect::Hash;
      } else if (*dialect == "v253") {
        options.dialect = zqv::TDialect::V253;
      } else if (*dialect == "auto") {
        options.dialect = zqv::TDialect::Auto;
      } else {
        throw Failure{"--dialect needs hash, v253 or auto, not '" + *dialect + "'"};
      }
    } else if (auto codec = TakeOptionValue(in, arg, "--codec")) {
      options.codec = zqv::VoiceCodecFromKey(*codec);
      if (!options.codec) {
        throw Failure{"--codec needs gsm, ima, ulaw, alaw, linear16, linear8s or linear8u, not '" +
                      zqv::PrintableText(*codec) + "'"};
      }
    } else if (auto order = TakeOptionValue(in, arg, "--ima-order")) {
      if (*order == "low") {
        options.imaOrder = zqv::NibbleOrder::LowFirst;
      } else if (*order == "high") {
        options.imaOrder = zqv::NibbleOrder::HighFirst;
      } else {
        throw Failure{"--ima-order needs low or high, not '" + zqv::PrintableText(*order) + "'"};
      }
    } else if (auto faxClass = TakeOptionValue(in, arg, "--fax-class")) {
      if (*faxClass == "auto") {
        options.faxClass = zqv::TFaxClass::Auto;
      } else if (*faxClass == "1") {
        options.faxClass = zqv::TFaxClass::Class1;
      } else if (*faxClass == "1.0") {
        options.faxClass = zqv::TFaxClass::Class1_0;
      } else if (*faxClass == "2") {
        options.faxClass = zqv::TFaxClass::Class2;
      } else if (*faxClass == "2.0") {
        options.faxClass = zqv::TFaxClass::Class2_0;
      } else {
        throw Failure{"--fax-class needs auto, 1, 1.0, 2 or 2.0, not '" +
                      zqv::PrintableText(*faxClass) + "'"};
      }
    } else {
      throw Failure{"unknown option '" + arg + "'"};
    }
  }
  if (options.simulate && options.port) throw Failure{"--port and --simulate exclude each other"};
  if (!in.Done() && in.Peek() == "answer-machine") {
    in.Take();
    options.machine = TakeMachine(in);
    return options;
  }
  if (!in.Done() && in.Peek() == "attendant") {
    in.Take();
    options.attendant = TakeAttendant(in);
    return options;
  }
  while (!in.Done()) options.steps.push_back(TakeStep(in, options.intlPrefix));
  if (options.steps.empty()) throw Failure{"no steps given"};
  for (std::size_t i = 0; i < options.steps.size(); ++i) {
    if (options.steps[i].kind != StepKind::StopAfter) continue;
    const bool nextIsTransfer =
        i + 1 < options.steps.size() &&
        (options.steps[i + 1].kind == StepKind::Play || options.steps[i + 1].kind == StepKind::Fax);
    if (!nextIsTransfer) throw Failure{"stop-after must come right before a play or fax step"};
  }
  CheckPortOrder(options.steps);
  return options;
}

PortsWanted ParsePorts(Reader& in) {
  PortsWanted ports;
  while (!in.Done()) {
    const std::string arg = in.Take();
    if (auto device = TakeOptionValue(in, arg, "--udev-rule")) {
      if (device->empty()) throw Failure{"ports: --udev-rule needs a DEVICE"};
      ports.udevRule = *device;
    } else {
      throw Failure{"ports: unknown argument '" + arg + "'"};
    }
  }
  return ports;
}

ProbeWanted ParseProbe(Reader& in) {
  ProbeWanted probe;
  while (!in.Done()) {
    const std::string arg = in.Take();
    if (arg == "--json") {
      probe.json = true;
    } else if (arg == "--simulate") {
      probe.simulate = true;
    } else if (auto port = TakeOptionValue(in, arg, "--port")) {
      const auto number = ParseCount(*port);
      if (!number || *number < 1) {
        throw Failure{"probe: --port needs a port number from 1 up, not '" + *port + "'"};
      }
      probe.port = number;
    } else if (auto settings = TakeOptionValue(in, arg, "--settings")) {
      probe.settings = *settings;
    } else if (auto dialect = TakeOptionValue(in, arg, "--dialect")) {
      if (*dialect != "hash" && *dialect != "v253")
        throw Failure{"probe: --dialect needs hash or v253, not '" + *dialect + "'"};
      probe.dialect = *dialect == "hash" ? zqv::TDialect::Hash : zqv::TDialect::V253;
    } else {
      throw Failure{"probe: unknown argument '" + arg + "'"};
    }
  }
  if (probe.simulate && probe.port)
    throw Failure{"probe: --port and --simulate exclude each other"};
  return probe;
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return HelpWanted{};
    if (arg == "--version") return VersionWanted{};
  }
  try {
    if (!args.empty() && (args[0] == "ports" || args[0] == "probe")) {
      Reader in(args);
      in.Take();
      if (args[0] == "ports") return ParsePorts(in);
      return ParseProbe(in);
    }
    return Parse(args);
  } catch (const Failure& failure) {
    return ArgumentError{failure.message};
  }
}

std::string UsageText() {
  // One form a line, "Usage:" then "  or:", as manual page tools read them.
  return "Usage: zqv [--port N | --simulate] [OPTION...] STEP...\n"
         "  or:  zqv [--port N | --simulate] [OPTION...] answer-machine --greeting FILE "
         "--messages DIR [--rings N] [--max SECONDS] [--fax-format tif|pdf]\n"
         "  or:  zqv [--port N | --simulate] [OPTION...] attendant [--config FILE] [--greeting "
         "FILE]\n"
         "           [--messages DIR] [--db FILE] [--allow WHO]... [--block WHO]...\n"
         "           [--prompt FILE] [--refusal FILE] [--gate SECONDS] [--hook PROGRAM]\n"
         "           [--webhook URL] [--web HOST:PORT] [--rings N] [--max SECONDS]\n"
         "  or:  zqv ports [--udev-rule DEVICE]\n"
         "  or:  zqv probe [--port N | --simulate [--dialect hash|v253]] [--settings TEXT] "
         "[--json]\n"
         "  or:  zqv --help | --version\n"
         "The STEPs are listed under Steps below.\n";
}

std::string HelpText(const HelpParts& build) {
  return "zqv: runs a call on a voice/fax modem as a list of steps, one after the other.\n\n" +
         UsageText() +
         "\n"
         "Options:\n"
         "  --port N             the modem on port COMN (default 1)\n" +
         build.simulate +
         "  --settings TEXT      line settings, e.g. \"38400,n,8,1\" or\n"
         "                       \"baud=38400 parity=n data=8 stop=1\"\n"
         "  --init TEXT          the modem's init string\n"
         "  --end-of-input KEY   a DTMF key that ends a dtmf wait early (empty: none)\n"
         "  --dialect SET        the voice command set: hash (AT#CLS=8, AT#VTX: older voice\n"
         "                       modems), v253 (AT+FCLASS=8, AT+VTX: today's modems) or auto\n"
         "                       (default: asks the modem at open); without --init, v253\n"
         "                       sends its own init string\n"
         "  --codec NAME         the codec a v253 modem is set to: gsm, ima, ulaw, alaw,\n"
         "                       linear16, linear8s, linear8u (default: GSM 06.10 when\n"
         "                       listed, else the best that the port's settings carry)\n"
         "  --ima-order ORDER    which half of an IMA ADPCM byte holds the earlier sample:\n"
         "                       low (default, as voice modems) or high\n"
         "  --fax-class CLASS    the fax service class: 2.0 (default: the modem runs the\n"
         "                       fax), auto (the best the modem lists: 2.0, then 1.0,\n"
         "                       then 1, then 2), 1 or 1.0 (the fax procedure runs in\n"
         "                       zqv), or 2 (the pre-standard class: the modem runs it)\n"
         "  --country CC         the country the modem is in, a two-letter code (US, GB,\n"
         "                       DE, ...): it sets the --intl-prefix (011 in North\n"
         "                       America, 00 in most other countries), and the open\n"
         "                       sets the modem's country (AT+GCI) where the modem\n"
         "                       lists it\n"
         "  --caller-id on|off   turn the modem's caller ID on (AT+VCID=1, else\n"
         "                       AT#CID=1) at the open and after every hang-up, or\n"
         "                       leave it; by default on with the V.253 set, left with\n"
         "                       the \"#\" set\n"
         "  --intl-prefix DIGITS\n"
         "                       what a NUMBER's leading + dials (default " +
         std::string(kDefaultIntlPrefix) +
         ", or the --country's)\n"
         "  --no-quirks          drive every modem alike: the open reads no identity and\n"
         "                       applies none of the known models' quirks\n"
         "  --line-recovery SECONDS\n"
         "                       how long a modem that stops answering, or goes away, is\n"
         "                       worked on (ATH, DTR dropped, the port opened anew until\n"
         "                       it is back) before the line counts as lost; 0: never\n"
         "                       (default 60 for answer-machine and attendant, else 0)\n"
         "  --force              record and fax-receive replace a FILE that exists (without\n"
         "                       it, such a FILE is refused before the call)\n"
         "  --dither             fax every page by error diffusion (default: chosen from\n"
         "                       the page: photos diffused, text and line art by threshold)\n"
         "  --header TEXT        the sender's ID or number on the header line each converted\n"
         "                       page gets at its top (date and time, TEXT, page n/m)\n"
         "  --no-header          no header line\n"
         "  --pages FROM-TO      fax these pages of each document (also FROM-, -TO or N)\n"
         "  --paper a4|letter    the page length documents are fitted to (default a4)\n"
         "\n"
         "Steps:\n"
         "  open                 open the port and send the init string\n"
         "  close                close the port\n"
         "  dial NUMBER          place a voice call; NUMBER as people write it\n"
         "                       (\"555-1234\", \"+1 (555) 123-4567\") is dialled as its\n"
         "                       digits, blanks - ( ) . left out, a leading + as the\n"
         "                       --intl-prefix\n"
         "  hangup               hang up\n"
         "  dtmf COUNT [MS]      wait for COUNT digits (default limit " +
         std::to_string(kDefaultDtmfMs) + " ms)\n" + build.play +
         "                       (default limit: their length plus " +
         std::to_string(kPlaySlackMs) +
         " ms)\n"
         "  stop-after MS        stop the next step (a play or fax) MS ms after its CONNECT\n"
         "  fax NUMBER FILES [MS]\n"
         "                       dial a fax call and send the files (default limit\n"
         "                       " +
         std::to_string(kDefaultFaxMs) + " ms for the pages); an empty NUMBER dials nothing.\n" +
         build.faxFiles + "  wait-ring [MS]       wait for an incoming ring (default " +
         std::to_string(kDefaultRingMs) +
         " ms) and print the caller;\n"
         "                       opens the port first when no step has\n"
         "  fax-receive FILE [MS]\n"
         "                       wait for a ring, answer it as a fax and write the pages to\n"
         "                       FILE, a TIFF; FILE.pdf: FILE.tif and a PDF of it (default\n"
         "                       limit " +
         std::to_string(kDefaultFaxMs) +
         " ms for the pages)\n"
         "  answer               take the ringing call\n"
         "  record FILE SECONDS  record the caller for at most SECONDS (silence, a hang-up or\n"
         "                       Ctrl-C end it sooner) into FILE, a GSM 6.10 WAV that play takes\n"
         "\n"
         "answer-machine: takes calls until Ctrl-C. Each call is answered at ring N (default\n"
         "2), greeted with FILE and recorded for at most SECONDS (default 60) into\n"
         "DIR/<date>-<time>-<number>.wav (-2, -3, ... before .wav when that name is taken);\n"
         "one line per call goes to stdout. Ctrl-C during a message keeps what was\n"
         "recorded. A fax machine's calling tone during the greeting or the message turns\n"
         "the call into a fax, received into DIR/<date>-<time>-<number>.tif (no message is\n"
         "kept for it; --fax-format pdf adds a PDF of it). A call that fails is hung up and\n"
         "the next one taken.\n"
         "\n"
         "attendant: screens calls until Ctrl-C. Each call is decided by rules in order:\n"
         "the allow list, the block list (WHO: a number, a prefix such as 800*, or /REGEX/\n"
         "searched in the number and the name), a withheld or unavailable number, the\n"
         "greylist (a number the call log has not seen), then the default. The action is\n"
         "ring (not answered), ignore, hangup (answered, hung up), message (the --refusal\n"
         "file played), voicemail (the greeting, then a message recorded as by\n"
         "answer-machine) or gate (the --prompt, or the greeting, then only a 1 pressed\n"
         "within --gate SECONDS, default 5, leads to the voicemail). Defaults: allowed\n"
         "ring, blocked hangup, withheld and greylist gate, else voicemail; --config FILE\n"
         "(TOML, see examples/attendant.toml) sets them, and is read again before the next\n"
         "call when it changes or on SIGHUP. A fax machine's calling tone on an answered\n"
         "call is taken as a fax. Each call is a row in an SQLite log (--db, default\n"
         "DIR/calls.db); then --hook PROGRAM runs with the call in ZQV_CALL_* variables and\n"
         "--webhook URL gets it as JSON. One line per call goes to stdout. --web HOST:PORT\n"
         "(a loopback address only, e.g. 127.0.0.1:8080) serves the calls as a web page\n"
         "with the messages to play and buttons that block or allow a number.\n"
         "\n"
         "Every step but open, close and stop-after needs an open port: it must come after\n"
         "an open (and not after a close). Time limits MS are from 1 ms; a dtmf COUNT from 1.\n"
         "\n"
         "Other commands:\n" +
         build.ports +
         "  probe                ask the modem what it can do (identity, classes, voice,\n"
         "                       caller ID, fax), try a short silent play and record, and\n"
         "                       print every command with its raw answer and ZQV's reading;\n"
         "                       --json for the same as JSON. The report holds no phone\n"
         "                       numbers: post it with a question or a quirk\n"
         "  --help, --version    this text; the program's version\n"
         "\n"
         "Every modem response is printed as it arrives, control characters by name (<CR>,\n"
         "<LF>, ...). After each step comes one line: step K TEXT: ok|failed, digits \"...\"\n"
         "(the keys collected; tones heard follow by name), for a failed dial or fax the\n"
         "modem's result code (failed (BUSY)), and for a failed fax the component's reason.\n"
         "A dial the modem took that nothing answers fails after 60 s. The call\n"
         "stops at the first failed step. On the way out, also after Ctrl-C, a call that\n"
         "may be up is hung up and the port is closed.\n"
         "\n"
         "Exit status:\n"
         "  0        every step succeeded\n"
         "  1        an unexpected error in the program\n"
         "  2        bad arguments\n"
         "  3        a file to play or fax cannot be read, a file to play is neither\n"
         "           voice data nor audio, a file to fax is no document or page file\n"
         "           (or holds no page, or one that cannot be fitted), or a file to record\n"
         "           or receive cannot be\n"
         "           written: its folder is missing, or it exists and --force is not given\n"
         "           (nothing was sent)\n"
         "  4        the simulated modem did not start\n"
         "  10+K     step K (counted from 1) failed, e.g. 12 for the second step; 254 for\n"
         "           step 244 and later\n"
         "  128+SIG  interrupted by a signal: 130 for Ctrl-C, 143 for SIGTERM\n"
         "\n"
         "Environment:\n" +
         build.environment +
         "  ZQV_TIME_SCALE       for tests: K runs every time limit K times faster\n";
}

}  // namespace zqv::cli
