#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "modemsim/session/modem_session.h"

// The AT command set: one line of commands answered once.

namespace zqv::sim {
namespace {

// What a query of a parameter never set reports.
std::string DefaultParameter(const std::string& name) {
  if (name == "+FCC" || name == "+FDCC" || name == "+FIS" || name == "+FDIS")
    return kFaxCapabilities;
  return "0";
}

}  // namespace

bool ModemSession::AnswersForItself(const std::string& name) {
  return name == "D" || name == "A" || name == "#VTX" || name == "+VTX" || name == "#VRX" ||
         name == "+VRX" || name == "+FDT" || name == "+FDR";
}

void ModemSession::ExecuteLine(const std::string& line, Clock::time_point now) {
  Log(LogEntry::Kind::Command, line);
  if (scenario_.silent) return;
  const auto commands = ParseCommandLine(std::string_view(line).substr(0, line.size() - 1));
  if (!commands) return;  // no "AT" in it: modems ignore such lines
  std::string info;
  for (const AtCommand& command : *commands) {
    if (AnswersForItself(command.name) && !info.empty()) AnswerNow(std::exchange(info, {}), now);
    switch (Execute(command, info, now)) {
      case Outcome::Ok:
        continue;
      case Outcome::Error:
        AnswerNow(info + kError, now);
        return;
      case Outcome::Done:
        return;
    }
  }
  AnswerNow(info + kOk, now);
}

ModemSession::Outcome ModemSession::Execute(const AtCommand& command, std::string& info,
                                            Clock::time_point now) {
  Turn turn{command, info, now};
  if (Class1()) return Run(Class1Commands(), turn);
  return Run(V253() ? V253Commands() : HashCommands(), turn);
}

// The "#" set, which the V.253 set falls back on for the commands both share. First match wins.
std::span<const CommandEntry<ModemSession::Handler>> ModemSession::HashCommands() {
  using S = ModemSession;
  static constexpr Handler ok = [](S&, Turn&) { return Outcome::Ok; };
  static constexpr Handler echo = [](S& s, Turn& t) {
    s.echo_ = t.command.value != "0";
    return Outcome::Ok;
  };
  static constexpr Handler hangUp = [](S& s, Turn&) {
    s.inVoiceCall_ = s.inFaxCall_ = s.ringing_ = false;
    s.DropHangupReport();
    if (s.incoming_ && s.incoming_->answered) s.EndIncoming();
    return Outcome::Ok;
  };
  static constexpr Handler reset = [](S& s, Turn&) {
    s.Reset();
    return Outcome::Ok;
  };
  static constexpr Handler answer = [](S& s, Turn& t) {
    s.PlaceCall(false, t.now);
    return Outcome::Done;
  };
  static constexpr Handler dial = [](S& s, Turn& t) {
    s.PlaceCall(true, t.now);
    return Outcome::Done;
  };
  static constexpr Handler identify = [](S& s, Turn& t) { return s.Identify(t.command, t.info); };
  static constexpr Handler registers = [](S& s, Turn& t) {
    return s.Register(t.command.value, t.info);
  };
  static constexpr Handler prefixedBasic = [](S&, Turn& t) {
    return t.command.name.size() == 2 ? Outcome::Ok : Outcome::Error;
  };
  static constexpr Handler selectClass = [](S& s, Turn& t) {
    return s.SelectClass(t.command.value, t.info);
  };
  static constexpr Handler transmit = [](S& s, Turn& t) { return s.StartTransmit(t.now); };
  static constexpr Handler receive = [](S& s, Turn& t) { return s.StartReceive(t.now); };
  static constexpr Handler page = [](S& s, Turn& t) { return s.StartPage(t.now); };
  static constexpr Handler pageEnd = [](S& s, Turn& t) {
    return s.PageEnd(t.command.value, t.info, t.now);
  };
  static constexpr Handler faxHangUp = [](S& s, Turn& t) { return s.EndFaxSession(t.info); };
  static constexpr Handler faxReceive = [](S& s, Turn& t) { return s.StartFaxReceive(t.now); };
  static constexpr Handler product = [](S& s, Turn& t) { return s.Identify(t.command, t.info); };
  static constexpr Handler flow = [](S& s, Turn& t) {
    return s.FlowSetting(t.command.value, t.info);
  };
  static constexpr Handler capabilities = [](S&, Turn& t) {
    t.info += "\r\n+GCAP: +FCLASS, +V\r\n";
    return Outcome::Ok;
  };
  static constexpr Handler callerId = [](S& s, Turn& t) {
    return s.CallerIdSetting(t.command.value, t.info);
  };
  static constexpr Handler parameter = [](S& s, Turn& t) { return s.Parameter(t.command, t.info); };
  // A family name alone ("+F") is no parameter.
  static constexpr Handler familyParameter = [](S& s, Turn& t) {
    return t.command.name.size() > 2 ? s.Parameter(t.command, t.info) : Outcome::Error;
  };
  static constexpr Handler error = [](S&, Turn&) { return Outcome::Error; };

  static const CommandEntry<Handler> table[] = {
      {Match::Name, "E", echo},
      {Match::Name, "H", hangUp},
      {Match::Name, "Z", reset},
      {Match::Name, "A", answer},
      {Match::Name, "D", dial},
      {Match::Name, "I", identify},
      {Match::Name, "S", registers},
      {Match::Letter, "BCFLMNOPQTVWXY", ok},
      {Match::Prefix, "&", prefixedBasic},
      {Match::Prefix, "\\", prefixedBasic},
      {Match::Prefix, "%", prefixedBasic},
      {Match::Name, "#CLS", selectClass},
      {Match::Name, "+FCLASS", selectClass},
      {Match::Name, "#VTX", transmit},
      {Match::Name, "+VTX", transmit},
      {Match::Name, "#VRX", receive},
      {Match::Name, "+VRX", receive},
      {Match::Name, "+FDT", page},
      {Match::Name, "+FET", pageEnd},
      {Match::Name, "+FKS", faxHangUp},
      {Match::Name, "+FK", faxHangUp},
      {Match::Name, "+FDR", faxReceive},
      {Match::Name, "+GMI", product},
      {Match::Name, "+GMM", product},
      {Match::Name, "+GMR", product},
      {Match::Name, "+FMFR", product},
      {Match::Name, "+FMI", product},
      {Match::Name, "+FMDL", product},
      {Match::Name, "+FMM", product},
      {Match::Name, "+FREV", product},
      {Match::Name, "+FMR", product},
      {Match::Name, "+IFC", flow},
      {Match::Name, "+GCAP", capabilities},
      {Match::Name, "#CID", callerId},
      {Match::Name, "+VCID", callerId},
      {Match::Prefix, "+F", familyParameter},
      {Match::Prefix, "+V", familyParameter},
      {Match::Prefix, "#V", familyParameter},
      {Match::Name, "#BDR", parameter},
      {Match::Any, "", error},
  };
  return table;
}

ModemSession::Outcome ModemSession::Register(const std::string& value, std::string& info) {
  const auto mark = value.find_first_of("=?");
  const std::string reg = "S" + value.substr(0, mark);
  if (mark != std::string::npos && value[mark] == '=') {
    parameters_[reg] = value.substr(mark + 1);
  } else if (mark != std::string::npos) {
    const auto it = parameters_.find(reg);
    char text[16];
    std::snprintf(text, sizeof text, "%03d",
                  it == parameters_.end() ? 0 : std::atoi(it->second.c_str()));
    info += std::string("\r\n") + text + "\r\n";
  }
  return Outcome::Ok;
}

ModemSession::Outcome ModemSession::SelectClass(const std::string& value, std::string& info) {
  const auto& listed = scenario_.class1.classes;
  const auto supported = [this, &listed](const std::string& c) {
    if (!listed.empty()) return std::find(listed.begin(), listed.end(), c) != listed.end();
    if (c == "2.0") return scenario_.faxClass20;
    if (c == "2") return scenario_.faxClass2;
    return c == "0" || c == "8";  // no class 1: it is not served
  };
  if (value == "?") {
    info += "\r\n" + class_ + "\r\n";
    return Outcome::Ok;
  }
  if (value == "=?") {
    std::string list;
    for (const std::string& c : listed) list += (list.empty() ? "" : ",") + c;
    for (const char* c : {"0", "2", "2.0", "8"}) {
      if (listed.empty() && supported(c)) list += (list.empty() ? "" : ",") + std::string(c);
    }
    info += "\r\n" + list + "\r\n";
    return Outcome::Ok;
  }
  if (value.size() < 2 || value[0] != '=' || !supported(value.substr(1))) return Outcome::Error;
  const bool wasClass1 = Class1();
  class_ = value.substr(1);
  if (Class1() && !wasClass1) Class1Setting("AT+FCLASS=" + class_ + "\r", Clock::now());
  return Outcome::Ok;
}

ModemSession::Outcome ModemSession::Parameter(const AtCommand& command, std::string& info) {
  const std::string& value = command.value;
  if (value == "?") {
    const auto it = parameters_.find(command.name);
    info +=
        "\r\n" + (it != parameters_.end() ? it->second : DefaultParameter(command.name)) + "\r\n";
  } else if (value == "=?") {
    const bool capabilities = command.name == "+FCC" || command.name == "+FDCC" ||
                              command.name == "+FIS" || command.name == "+FDIS";
    info += capabilities ? "\r\n(0,1),(0-5),(0-2),(0-2),(0,1),(0),(0),(0-7)\r\n" : "\r\n(0,1)\r\n";
  } else if (!value.empty()) {
    if (value[0] != '=') return Outcome::Error;
    parameters_[command.name] = value.substr(1);
  }
  return Outcome::Ok;
}

ModemSession::Outcome ModemSession::CallerIdSetting(const std::string& value, std::string& info) {
  if (value == "?") {
    info += callerIdOn_ ? "\r\n1\r\n" : "\r\n0\r\n";
  } else if (value == "=?") {
    info += "\r\n(0,1)\r\n";
  } else if (value == "=0" || value == "=1") {
    callerIdOn_ = value == "=1";
  } else {
    return Outcome::Error;  // no unformatted (packet) reports
  }
  return Outcome::Ok;
}

void ModemSession::Reset() {
  echo_ = scenario_.echo;
  verbose_ = true;
  quiet_ = false;
  codec_ = DefaultCodec();
  callerIdOn_ = scenario_.callerIdOn;
  flow_ = scenario_.flow;
  out_.Hold(false);
  class_ = "0";
  parameters_.clear();
  inVoiceCall_ = inFaxCall_ = ringing_ = false;
  DropHangupReport();
  if (incoming_ && incoming_->answered) EndIncoming();
}

}  // namespace zqv::sim
