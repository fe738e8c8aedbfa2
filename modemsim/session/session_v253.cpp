#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "modemsim/session/modem_session.h"

// The V.253 voice command set, as strict as a real modem: what it does not know is ERROR.

namespace zqv::sim {
namespace {

bool OnOff(const std::string& value) {
  return value.empty() || value == "0" || value == "1";
}

}  // namespace

// First match wins; what it does not take falls back on the "#" set.
std::span<const CommandEntry<ModemSession::Handler>> ModemSession::V253Commands() {
  using S = ModemSession;
  static constexpr Handler ok = [](S&, Turn&) { return Outcome::Ok; };
  static constexpr Handler error = [](S&, Turn&) { return Outcome::Error; };
  static constexpr Handler shared = [](S& s, Turn& t) { return s.Run(HashCommands(), t); };
  static constexpr Handler flag = [](S& s, Turn& t) {
    const std::string& name = t.command.name;
    const std::string& value = t.command.value;
    if (!OnOff(value)) return Outcome::Error;
    (name == "E" ? s.echo_ : name == "V" ? s.verbose_ : s.quiet_) = value == "1";
    return Outcome::Ok;
  };
  static constexpr Handler hook = [](S& s, Turn& t) {
    const std::string& value = t.command.value;
    if (value == "1") return Outcome::Ok;  // off hook
    if (value.empty() || value == "0") return s.Run(HashCommands(), t);
    return Outcome::Error;
  };
  static constexpr Handler ampersand = [](S&, Turn& t) {
    static const std::set<std::string> known = {"&C", "&D", "&F", "&K", "&V", "&W", "&Y"};
    return known.count(t.command.name) ? Outcome::Ok : Outcome::Error;
  };
  static constexpr Handler callerId = [](S& s, Turn& t) {
    if (!s.scenario_.callerIdVcid) return Outcome::Error;
    return s.CallerIdSetting(t.command.value, t.info);
  };
  // The other +V commands need voice class.
  static constexpr Handler codec = [](S& s, Turn& t) {
    return s.class_ != "8" ? Outcome::Error : s.SelectCodec(t.command.value, t.info);
  };
  static constexpr Handler transmit = [](S& s, Turn& t) {
    return s.class_ != "8" ? Outcome::Error : s.StartTransmit(t.now);
  };
  static constexpr Handler receive = [](S& s, Turn& t) {
    return s.class_ != "8" ? Outcome::Error : s.StartReceive(t.now);
  };
  static constexpr Handler tones = [](S& s, Turn& t) {
    const std::string& value = t.command.value;
    return s.class_ == "8" && value.size() > 1 && value[0] == '=' ? Outcome::Ok : Outcome::Error;
  };
  static constexpr Handler initialize = [](S& s, Turn& t) {
    return s.class_ == "8" && t.command.value.empty() ? Outcome::Ok : Outcome::Error;
  };
  static constexpr Handler parameter = [](S& s, Turn& t) {
    return s.class_ != "8" ? Outcome::Error : s.Parameter(t.command, t.info);
  };

  static const CommandEntry<Handler> table[] = {
      {Match::Prefix, "#", error},       {Match::Name, "E", flag},
      {Match::Name, "V", flag},          {Match::Name, "Q", flag},
      {Match::Name, "H", hook},          {Match::Prefix, "&", ampersand},
      {Match::Prefix, "\\", error},      {Match::Prefix, "%", error},
      {Match::Letter, "ADISZ", shared},  {Match::Letter, "BLMPTWX", ok},
      {Match::AnyLetter, "", error},     {Match::Name, "+VCID", callerId},
      {Match::Name, "+VSM", codec},      {Match::Name, "+VTX", transmit},
      {Match::Name, "+VRX", receive},    {Match::Name, "+VTS", tones},
      {Match::Name, "+VIP", initialize}, {Match::Name, "+VDR", parameter},
      {Match::Name, "+VEM", parameter},  {Match::Name, "+VGR", parameter},
      {Match::Name, "+VGT", parameter},  {Match::Name, "+VIT", parameter},
      {Match::Name, "+VLS", parameter},  {Match::Name, "+VNH", parameter},
      {Match::Name, "+VRA", parameter},  {Match::Name, "+VRN", parameter},
      {Match::Name, "+VSD", parameter},  {Match::Prefix, "+V", error},
      {Match::Any, "", shared},
  };
  return table;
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
