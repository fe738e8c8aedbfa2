#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "modemsim/modem_session.h"

// The AT command set: one line of commands answered once.

namespace zqv::sim {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// What a query of a parameter never set reports.
std::string DefaultParameter(const std::string& name) {
  if (name == "+FCC" || name == "+FDCC" || name == "+FIS" || name == "+FDIS")
    return kFaxCapabilities;
  if (name == "+FMI") return "ZQV";
  if (name == "+FMM") return "modemsim";
  if (name == "+FMR") return "1.0";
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
  const std::string& name = command.name;
  const std::string& value = command.value;
  if (V253()) {
    if (const auto outcome = ExecuteV253(command, info, now)) return *outcome;
  }
  if (name == "E") {
    echo_ = value != "0";
    return Outcome::Ok;
  }
  if (name == "H") {
    inVoiceCall_ = inFaxCall_ = ringing_ = false;
    if (incoming_ && incoming_->answered) EndIncoming();
    return Outcome::Ok;
  }
  if (name == "Z") {
    Reset();
    return Outcome::Ok;
  }
  if (name == "A" || name == "D") {
    PlaceCall(name == "D", now);
    return Outcome::Done;
  }
  if (name == "I") {
    info += "\r\nZQV simulated voice/fax modem\r\n";
    return Outcome::Ok;
  }
  if (name == "S") {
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
  if (name.size() == 1 && std::strchr("BCFLMNOPQTVWXY", name[0]) != nullptr) return Outcome::Ok;
  if (name[0] == '&' || name[0] == '\\' || name[0] == '%')
    return name.size() == 2 ? Outcome::Ok : Outcome::Error;
  if (name == "#CLS" || name == "+FCLASS") return SelectClass(value, info);
  if (name == "#VTX" || name == "+VTX") return StartTransmit(now);
  if (name == "#VRX" || name == "+VRX") return StartReceive(now);
  if (name == "+FDT") return StartPage(now);
  if (name == "+FET") return PageEnd(value, info);
  if (name == "+FKS" || name == "+FK") {
    inFaxCall_ = false;
    return Outcome::Ok;
  }
  if (name == "+FDR") return StartFaxReceive(now);
  if (name == "+GMI" || name == "+GMM" || name == "+GMR" || name == "+GCAP") {
    info += name == "+GCAP" ? "\r\n+GCAP: +FCLASS, +V\r\n" : "\r\nZQV modemsim\r\n";
    return Outcome::Ok;
  }
  if (name == "#CID" || name == "+VCID") return CallerIdSetting(value, info);
  if ((StartsWith(name, "+F") || StartsWith(name, "+V") || StartsWith(name, "#V")) &&
      name.size() > 2)
    return Parameter(command, info);
  if (name == "#BDR") return Parameter(command, info);
  return Outcome::Error;
}

ModemSession::Outcome ModemSession::SelectClass(const std::string& value, std::string& info) {
  const auto supported = [this](const std::string& c) {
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
    for (const char* c : {"0", "2", "2.0", "8"}) {
      if (supported(c)) list += (list.empty() ? "" : ",") + std::string(c);
    }
    info += "\r\n" + list + "\r\n";
    return Outcome::Ok;
  }
  if (value.size() < 2 || value[0] != '=' || !supported(value.substr(1))) return Outcome::Error;
  class_ = value.substr(1);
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
  class_ = "0";
  parameters_.clear();
  inVoiceCall_ = inFaxCall_ = ringing_ = false;
  if (incoming_ && incoming_->answered) EndIncoming();
}

}  // namespace zqv::sim
