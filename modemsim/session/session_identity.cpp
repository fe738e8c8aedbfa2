#include "modemsim/session/modem_session.h"

// What the modem says it is. ATI0 is a product number, as modems give it; programs that detect
// a modem compare it with the ones they know, and this one belongs to no maker, so they go on
// to probe the V.253 commands rather than take it for a maker's own set. ATI3 and ATI4 are
// texts. The V.250 names (+GMI,
// +GMM, +GMR) and the fax classes' (+FMFR?, +FMDL?, +FREV? in class 2; +FMI?, +FMM?, +FMR? in
// class 2.0) answer the same texts on a line of their own.

namespace zqv::sim {
namespace {

constexpr const char* kProductNumber = "2530";

}  // namespace

ModemSession::Outcome ModemSession::Identify(const AtCommand& command, std::string& info) {
  const std::string& name = command.name;
  const std::string& value = command.value;
  const char* text = nullptr;
  const char* maker = scenario_.maker.c_str();
  const char* model = scenario_.model.c_str();
  const char* revision = scenario_.revision.c_str();
  if (name == "I") {
    if (value.empty() || value == "0") text = kProductNumber;
    if (value == "3") text = model;
    if (value == "4") text = "ZQV modemsim: voice class 8, fax classes 2 and 2.0";
  } else if (name.starts_with("+G")) {
    // Action commands: no "?" and no value.
    if (!value.empty()) return Outcome::Error;
    text = name == "+GMI" ? maker : name == "+GMM" ? model : revision;
  } else {
    if (value == "=?") return Outcome::Ok;
    if (value != "?") return Outcome::Error;
    text = name == "+FMFR" || name == "+FMI"   ? maker
           : name == "+FMDL" || name == "+FMM" ? model
                                               : revision;
  }
  if (text == nullptr) return Outcome::Error;
  info += std::string("\r\n") + text + "\r\n";
  return Outcome::Ok;
}

}  // namespace zqv::sim
