#include "tools/zqv/probe.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tools/zqv/probe_report.h"

namespace zqv::cli {
namespace {

constexpr std::int64_t kCommandMs = 2000;
constexpr std::int64_t kEndMs = 2000;   // for a data phase to end once asked
constexpr std::int64_t kVoiceMs = 200;  // the silence played, the voice recorded
constexpr char kDle = 0x10;
const std::string kDleEtx{kDle, 0x03};

// A line of the command's own answer: not its echo or result, and not a call's RING or
// caller ID, which come whenever the line rings.
bool IsInformation(std::string_view line, const std::string& command) {
  return !line.empty() && line != command && line != "RING" &&
         !FinalResult(std::string(line) + "\r") && Scrubbed(line) == line;
}

std::string Stuffed(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += static_cast<char>(b);
    if (b == kDle) out += static_cast<char>(kDle);
  }
  return out;
}

std::string Silence(VoiceCodecKind kind) {
  VoiceEncoder encoder(kind);
  std::vector<std::uint8_t> bytes;
  const std::vector<std::int16_t> samples(kVoiceSampleRate * kVoiceMs / 1000, 0);
  encoder.Encode(samples, bytes);
  encoder.Finish(bytes);
  return Stuffed(bytes);
}

// The bytes a second a port carries, as an open weighs them.
std::uint32_t LineBytesPerSecond(const TLineSettings& s) {
  return PortBytesPerSecond(TCommSettings{s.Baud, s.Parity, s.DataBits, s.StopBits});
}

std::string ResultWord(const ProbeExchange& e) {
  const auto result = FinalResult(e.answer);
  return e.command + " got " + (result ? std::string(*result) : std::string("no answer"));
}

class Prober {
 public:
  Prober(ProbeLine& line, ProbeReport& report) : line_(line), report_(report) {}

  // A command that starts a data phase succeeds with CONNECT.
  ProbeExchange& Ask(const std::string& command, bool connects = false) {
    report_.exchanges.push_back(line_.Command(command, kCommandMs));
    ProbeExchange& e = report_.exchanges.back();
    if (connects) e.ok = e.answered && FinalResult(e.answer) == "CONNECT";
    if (!e.ok) {
      report_.reading.failed.push_back(command + (e.answered ? " (refused)" : " (no answer)"));
    }
    return e;
  }
  std::optional<std::string> Info(const std::string& command) {
    const ProbeExchange& e = Ask(command);
    if (!e.ok) return std::nullopt;
    return InformationOf(e);
  }
  std::optional<std::string> Raw(const std::string& command) {
    const ProbeExchange& e = Ask(command);
    if (!e.ok) return std::nullopt;
    return e.answer;
  }

  void Run() {
    ProbeReading& r = report_.reading;
    if (!Ask("AT").answered) {
      r.failed.push_back("the modem answers nothing: the probe stopped");
      r.voiceSet = "none";
      return;
    }
    Ask("ATE0V1");
    for (int i = 0; i <= 7; ++i) Ask("ATI" + std::to_string(i));
    r.maker = First({"AT+GMI", "AT+FMI?"});
    r.model = First({"AT+GMM", "AT+FMM?"});
    r.firmware = First({"AT+GMR", "AT+FMR?"});
    for (const zqv::Quirk* quirk : zqv::MatchingQuirks({r.maker, r.model, r.firmware}))
      r.quirks.push_back(std::string(quirk->name) + ": " + std::string(quirk->changes));

    const auto classes = Info("AT+FCLASS=?");
    const auto hashClasses = Info("AT#CLS=?");
    for (const auto& list : {classes, hashClasses}) {
      if (!list) continue;
      for (const std::string& c : ListedClasses(*list)) {
        if (c != "1" && c != "1.0" && c != "2" && c != "2.0") continue;
        if (std::find(r.faxClasses.begin(), r.faxClasses.end(), c) == r.faxClasses.end())
          r.faxClasses.push_back(c);
      }
    }
    // The order an open with the auto voice set asks in: the "#" set first.
    const bool hash = hashClasses && ListsVoiceClass(*hashClasses);
    const bool v253 = !hash && classes && ListsVoiceClass(*classes);
    r.voiceSet = hash ? "#" : v253 ? "V.253" : "none";

    // The +V queries need voice class on a V.253 modem.
    if (v253) Ask("AT+FCLASS=8");
    const auto vsm = Raw("AT+VSM=?");
    Ask("AT+VLS=?");
    Ask("AT+VIT=?");
    Ask("AT+VTD=?");
    std::optional<CodecChoice> choice;
    if (vsm) {
      const std::vector<VsmEntry> listed = ParseVsmListing(*vsm);
      for (const VsmEntry& e : listed) r.codecs.push_back(std::to_string(e.number) + " " + e.name);
      // As an open at this port's rate would choose.
      choice =
          ChooseCodec(listed, CodecPreference{std::nullopt, LineBytesPerSecond(line_.Settings())});
    }
    if (v253) Ask("AT+FCLASS=0");

    const bool vcid = Ask("AT+VCID=?").ok;
    const bool cid = Ask("AT#CID=?").ok;
    r.callerId = vcid ? "AT+VCID=1" : cid ? "AT#CID=1" : "";
    Ask("AT+FTM=?");
    Ask("AT+FRM=?");
    Ask("AT+FCC=?");
    const auto ifc = Info("AT+IFC=?");
    r.flowControl = "the port uses RTS/CTS; the modem's +IFC=? " +
                    (ifc ? "lists " + (ifc->empty() ? std::string("nothing") : *ifc)
                         : std::string("is not answered (set flow control in the init string)"));

    r.lineBytesPerSecond = LineBytesPerSecond(line_.Settings());
    std::optional<VoiceCodecKind> kind;
    if (hash) kind = VoiceCodecKind::Gsm;
    if (v253 && choice) kind = choice->kind;
    if (kind) {
      r.codec = hash ? "GSM 06.10 (the \"#\" set's voice data frames)" : choice->displayName;
      r.codecBytesPerSecond = zqv::LineBytesPerSecond(*kind);
      r.codecFitsLine = PortCarries(*kind, r.lineBytesPerSecond);
      TryVoice(hash, *kind, choice);
    } else {
      r.play = r.record = "not tried: no voice set or codec ZQV can use";
    }
    Ask("ATH");
  }

 private:
  std::string First(std::initializer_list<const char*> commands) {
    for (const char* command : commands) {
      if (const auto info = Info(command); info && !info->empty()) return *info;
    }
    return {};
  }

  // A data phase: what was sent and what came back, recorded as an exchange of its own.
  ProbeExchange& Phase(const std::string& what, const std::string& bytes, std::string_view until) {
    ProbeExchange e{what, {}, false, false};
    e.ok = line_.Write(bytes);
    if (e.ok) e.answer = line_.ReadUntil(until, kEndMs);
    e.answered = !e.answer.empty();
    e.ok = e.ok && e.answer.find(until) != std::string::npos;
    report_.exchanges.push_back(std::move(e));
    return report_.exchanges.back();
  }

  void TryVoice(bool hash, VoiceCodecKind kind, const std::optional<CodecChoice>& choice) {
    ProbeReading& r = report_.reading;
    if (!Ask(hash ? "AT#CLS=8" : "AT+FCLASS=8").ok) {
      r.play = r.record = "not tried: voice class refused";
      return;
    }
    if (!hash && choice) Ask(CodecSelectCommand(*choice));
    const std::string silence = Silence(kind);
    const ProbeExchange& start = Ask(hash ? "AT#VTX" : "AT+VTX", true);
    if (!start.ok) {
      r.play = "not tried: " + ResultWord(start);
    } else {
      // What ends a play: DLE ETX, once, or only when repeated; DLE CAN, which drops the rest.
      const std::string end = hash ? "VCON" : "OK";
      if (Phase(std::to_string(silence.size()) + " bytes of silence, then <DLE ETX>",
                silence + kDleEtx, end)
              .ok) {
        r.play = "ends on DLE ETX (" + end + ")";
      } else if (Phase("<DLE ETX> again", kDleEtx, end).ok) {
        r.play = "ends only on DLE ETX sent twice";
      } else if (Phase("<DLE CAN>", std::string{kDle, 0x18}, end).ok) {
        r.play = "ends only on DLE CAN";
      } else {
        r.play = "did not end on DLE ETX or DLE CAN";
      }
    }
    const ProbeExchange& receive = Ask(hash ? "AT#VRX" : "AT+VRX", true);
    if (!receive.ok) {
      r.record = "not tried: " + ResultWord(receive);
    } else {
      line_.ReadFor(kVoiceMs);
      // What ends a record: DLE !, once or repeated, or any byte (an AT line) for "#" modems.
      const std::string bang{kDle, '!'};
      struct Try {
        const char* what;
        std::string bytes;
        const char* found;
      };
      const Try tries[] = {{"<DLE !>", bang, "ends on DLE ! (DLE ETX)"},
                           {"<DLE !> again", bang, "ends only on DLE ! sent twice"},
                           {"AT<CR>", "AT\r", "ends on any bytes (an AT line), not on DLE !"}};
      r.record = "did not end on DLE ! or an AT line";
      for (const Try& t : tries) {
        ProbeExchange& e = Phase(t.what, t.bytes, kDleEtx);
        if (e.ok) {
          r.record = t.found;
          // The OK after DLE ETX, unless it came with it.
          if (!FinalResult(e.answer.substr(e.answer.find(kDleEtx) + 2)))
            e.answer += line_.ReadUntil("OK\r\n", kEndMs);
          break;
        }
      }
    }
    Ask(hash ? "AT#CLS=0" : "AT+FCLASS=0");
  }

  ProbeLine& line_;
  ProbeReport& report_;
};

}  // namespace

std::string InformationOf(const ProbeExchange& exchange) {
  std::string info;
  std::size_t from = 0;
  const std::string& text = exchange.answer;
  while (from <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + from, end - from);
    if (IsInformation(line, exchange.command)) {
      info += (info.empty() ? "" : "; ") + std::string(line);
    }
    from = end + 1;
  }
  return info;
}

std::vector<std::string> ListedClasses(const std::string& info) {
  std::vector<std::string> classes;
  std::string_view text = info;
  if (const auto colon = text.find(':'); colon != std::string_view::npos)
    text.remove_prefix(colon + 1);
  std::string item;
  const auto take = [&] {
    const auto dash = item.find('-');
    if (dash != std::string::npos) {
      // A range of whole classes: "0-2".
      const int low = std::atoi(item.substr(0, dash).c_str());
      const int high = std::atoi(item.substr(dash + 1).c_str());
      for (int c = low; c <= high && c - low < 100; ++c) classes.push_back(std::to_string(c));
    } else if (!item.empty()) {
      classes.push_back(item);
    }
    item.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == ';') {
      take();
    } else if (c != '(' && c != ')' && c != ' ') {
      item += c;
    }
  }
  take();
  return classes;
}

ProbeReport RunProbe(ProbeLine& line, const std::string& port, const std::string& settings) {
  ProbeReport report;
  report.port = port;
  report.settings = settings;
  Prober(line, report).Run();
  return report;
}

}  // namespace zqv::cli
