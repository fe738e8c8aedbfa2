#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "modemsim/modem_session.h"

// The V.253 voice command set, as strict as a real modem: what it does not know is ERROR.

namespace zqv::sim {
namespace {

bool OnOff(const std::string& value) {
  return value.empty() || value == "0" || value == "1";
}

// The +V commands it knows; all but +VCID need voice class.
const std::set<std::string>& VoiceCommands() {
  static const std::set<std::string> names = {"+VCID", "+VDR", "+VEM", "+VGR", "+VGT", "+VIP",
                                              "+VIT",  "+VLS", "+VNH", "+VRA", "+VRN", "+VRX",
                                              "+VSD",  "+VSM", "+VTS", "+VTX"};
  return names;
}

}  // namespace

std::optional<ModemSession::Outcome> ModemSession::ExecuteV253(const AtCommand& command,
                                                               std::string& info,
                                                               Clock::time_point now) {
  const std::string& name = command.name;
  const std::string& value = command.value;
  if (name[0] == '#') return Outcome::Error;
  if (name == "E" || name == "V" || name == "Q") {
    if (!OnOff(value)) return Outcome::Error;
    (name == "E" ? echo_ : name == "V" ? verbose_ : quiet_) = value == "1";
    return Outcome::Ok;
  }
  if (name == "H") {
    if (value == "1") return Outcome::Ok;  // off hook
    if (value.empty() || value == "0") return std::nullopt;
    return Outcome::Error;
  }
  if (name[0] == '&') {
    static const std::set<std::string> known = {"&C", "&D", "&F", "&K", "&V", "&W", "&Y"};
    return known.count(name) ? Outcome::Ok : Outcome::Error;
  }
  if (name[0] == '\\' || name[0] == '%') return Outcome::Error;
  if (name.size() == 1 && std::strchr("ADISZ", name[0]) == nullptr)
    return std::strchr("BLMPTWX", name[0]) != nullptr ? Outcome::Ok : Outcome::Error;
  if (name.size() < 2 || name[1] != 'V' || name[0] != '+') return std::nullopt;

  if (VoiceCommands().count(name) == 0) return Outcome::Error;
  if (name == "+VCID") return CallerIdSetting(value, info);
  if (class_ != "8") return Outcome::Error;
  if (name == "+VSM") return SelectCodec(value, info);
  if (name == "+VTX") return StartTransmit(now);
  if (name == "+VRX") return StartReceive(now);
  if (name == "+VTS") return value.size() > 1 && value[0] == '=' ? Outcome::Ok : Outcome::Error;
  if (name == "+VIP") return value.empty() ? Outcome::Ok : Outcome::Error;
  return Parameter(command, info);
}

ModemSession::Outcome ModemSession::SelectCodec(const std::string& value, std::string& info) {
  if (value == "?") {
    info += "\r\n" + std::to_string(InfoOf(codec_).number) + ",8000,0,0\r\n";
    return Outcome::Ok;
  }
  if (value == "=?") {
    const auto lines = CodecListing(scenario_.codecs);
    if (lines.empty()) return Outcome::Error;
    info += "\r\n";
    for (const std::string& line : lines) info += line + "\r\n";
    return Outcome::Ok;
  }
  // "=n" or "=n,rate[,sds,sel]": only 8000 samples a second.
  if (value.size() < 2 || value[0] != '=') return Outcome::Error;
  char* end = nullptr;
  const long number = std::strtol(value.c_str() + 1, &end, 10);
  if (end == value.c_str() + 1) return Outcome::Error;
  if (*end == ',') {
    char* rateEnd = nullptr;
    const long rate = std::strtol(end + 1, &rateEnd, 10);
    if (rateEnd == end + 1 || rate != 8000) return Outcome::Error;
    end = rateEnd;
  }
  if (*end != '\0' && *end != ',') return Outcome::Error;
  const auto codec = CodecFromNumber(static_cast<int>(number));
  if (!codec ||
      std::find(scenario_.codecs.begin(), scenario_.codecs.end(), *codec) == scenario_.codecs.end())
    return Outcome::Error;
  codec_ = *codec;
  return Outcome::Ok;
}

Codec ModemSession::DefaultCodec() const {
  for (const CodecInfo& info : AllCodecs()) {
    if (std::find(scenario_.codecs.begin(), scenario_.codecs.end(), info.codec) !=
        scenario_.codecs.end())
      return info.codec;
  }
  return Codec::Linear8u;
}

}  // namespace zqv::sim
