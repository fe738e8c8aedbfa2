#include "tools/zqv/probe_report.h"

#include <array>
#include <cstdio>

#include "zqv/tool_support.h"

namespace zqv::cli {
namespace {

constexpr char kDle = 0x10;

bool IsCallerIdTag(std::string_view tag) {
  static constexpr std::array<std::string_view, 7> kTags = {"NMBR", "NAME",     "MESG", "DATE",
                                                            "TIME", "DDN_NMBR", "CALLR"};
  for (const std::string_view t : kTags) {
    if (tag == t) return true;
  }
  return false;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string ScrubbedLine(std::string_view line) {
  const auto equals = line.find('=');
  if (equals != std::string_view::npos && IsCallerIdTag(Trimmed(line.substr(0, equals))))
    return std::string(line.substr(0, equals + 1)) + "(left out)";
  return std::string(line);
}

std::string ResultOf(const ProbeExchange& e) {
  if (!e.answered) return "none";
  if (e.ok) return "ok";
  return "refused";
}

std::string Quoted(const std::string& text) {
  return text.empty() ? "(none)" : text;
}

std::string Joined(const std::vector<std::string>& items, const char* none) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out.empty() ? none : out;
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? ", " : "") + JsonString(Scrubbed(items[i]));
  return out + "]";
}

std::string CodecLine(const ProbeReading& r) {
  if (r.codec.empty()) return "none";
  return r.codec + ", " + std::to_string(r.codecBytesPerSecond) + " bytes/s; the port carries " +
         std::to_string(r.lineBytesPerSecond) + " bytes/s: " +
         (r.codecFitsLine ? "it fits" : "too much for this rate: set a faster --settings");
}

}  // namespace

std::string Scrubbed(std::string_view text) {
  std::string out;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kDle && i + 1 < text.size()) {
      const char code = text[i + 1];
      const bool digit = (code >= '0' && code <= '9') || code == '*' || code == '#' ||
                         (code >= 'A' && code <= 'D');
      if (!digit) line += std::string{c, code};
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += ScrubbedLine(line);
      out += c;
      line.clear();
    } else {
      line += c;
    }
  }
  return out + ScrubbedLine(line);
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b < 0x7f) {
      out += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(b));
      out += escape;
    }
  }
  return out + "\"";
}

std::string ReportText(const ProbeReport& report) {
  const ProbeReading& r = report.reading;
  std::string text = "ZQV " ZQV_VERSION " probe of " + report.port + " at " + report.settings +
                     "\n\nCommands and what the modem answered:\n";
  for (const ProbeExchange& e : report.exchanges) {
    text += "  " + PrintableText(e.command) + "  [" + ResultOf(e) + "]\n";
    text += "    " + PrintableText(Scrubbed(e.answer)) + "\n";
  }
  text += "\nZQV's reading:\n";
  text += "  maker:         " + Quoted(PrintableText(Scrubbed(r.maker))) + "\n";
  text += "  model:         " + Quoted(PrintableText(Scrubbed(r.model))) + "\n";
  text += "  firmware:      " + Quoted(PrintableText(Scrubbed(r.firmware))) + "\n";
  text += "  quirks:        " + Joined(r.quirks, "none") + "\n";
  text += "  voice set:     " + r.voiceSet + "\n";
  text += "  codecs listed: " + PrintableText(Joined(r.codecs, "none")) + "\n";
  text += "  codec chosen:  " + CodecLine(r) + "\n";
  text += "  fax classes:   " + Joined(r.faxClasses, "none") + "\n";
  text += "  caller ID:     " +
          (r.callerId.empty() ? std::string("no enable command answered") : r.callerId) + "\n";
  text += "  flow control:  " + PrintableText(Scrubbed(r.flowControl)) + "\n";
  text += "  play:          " + r.play + "\n";
  text += "  record:        " + r.record + "\n";
  text += "  failed:        " + Joined(r.failed, "nothing") + "\n";
  return text;
}

std::string ReportJson(const ProbeReport& report) {
  const ProbeReading& r = report.reading;
  std::string json = "{\n  \"zqv\": " + JsonString(ZQV_VERSION) +
                     ",\n  \"port\": " + JsonString(report.port) +
                     ",\n  \"settings\": " + JsonString(report.settings) + ",\n  \"commands\": [";
  for (std::size_t i = 0; i < report.exchanges.size(); ++i) {
    const ProbeExchange& e = report.exchanges[i];
    json += std::string(i ? "," : "") + "\n    {\"command\": " + JsonString(e.command) +
            ", \"answer\": " + JsonString(Scrubbed(e.answer)) +
            ", \"result\": " + JsonString(ResultOf(e)) + "}";
  }
  json += "\n  ],\n  \"reading\": {";
  json += "\n    \"maker\": " + JsonString(Scrubbed(r.maker));
  json += ",\n    \"model\": " + JsonString(Scrubbed(r.model));
  json += ",\n    \"firmware\": " + JsonString(Scrubbed(r.firmware));
  json += ",\n    \"quirks\": " + JsonList(r.quirks);
  json += ",\n    \"voiceSet\": " + JsonString(r.voiceSet);
  json += ",\n    \"codecs\": " + JsonList(r.codecs);
  json += ",\n    \"codec\": " + JsonString(r.codec);
  json += ",\n    \"codecBytesPerSecond\": " + std::to_string(r.codecBytesPerSecond);
  json += ",\n    \"lineBytesPerSecond\": " + std::to_string(r.lineBytesPerSecond);
  json += ",\n    \"codecFitsLine\": " + std::string(r.codecFitsLine ? "true" : "false");
  json += ",\n    \"faxClasses\": " + JsonList(r.faxClasses);
  json += ",\n    \"callerId\": " + JsonString(r.callerId);
  json += ",\n    \"flowControl\": " + JsonString(Scrubbed(r.flowControl));
  json += ",\n    \"play\": " + JsonString(r.play);
  json += ",\n    \"record\": " + JsonString(r.record);
  json += ",\n    \"failed\": " + JsonList(r.failed);
  return json + "\n  }\n}\n";
}

}  // namespace zqv::cli
