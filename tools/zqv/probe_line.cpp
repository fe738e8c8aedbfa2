#include "tools/zqv/probe_line.h"

#include <array>
#include <cstdint>

namespace zqv::cli {
namespace {

// Final result codes, verbose and numeric (ATV0: a digit, then CR).
constexpr std::array<std::string_view, 12> kFinalWords = {
    "OK",        "ERROR",       "CONNECT",      "VCON",  "NO CARRIER", "BUSY",
    "NO ANSWER", "NO DIALTONE", "NO DIAL TONE", "+FHS:", "+FHNG:",     "FAX"};

bool IsFinalLine(std::string_view line) {
  for (const std::string_view word : kFinalWords) {
    if (line.starts_with(word)) return word != "FAX" || line == "FAX";
  }
  // A numeric result alone on its line: 0 OK, 1 CONNECT, 3 NO CARRIER, 4 ERROR, 6, 7, 8.
  return line.size() == 1 && std::string_view("0134678").find(line[0]) != std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> FinalResult(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) return std::nullopt;  // a line not yet ended
    const std::string_view line = text.substr(from, end - from);
    if (IsFinalLine(line)) return line;
    from = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> ProbeLine::Open(const std::string& portName,
                                           const std::string& settings) {
  const TCommSettings current;
  const auto parsed = ParseCommSettings(settings, current);
  if (!parsed) return "the settings '" + PrintableText(settings) + "' are not understood";
  settings_ = TLineSettings{parsed->Baud, parsed->Parity, parsed->DataBits, parsed->StopBits};
  if (port_.Open(portName) != TSerialPort::TOpenResult::Opened) return port_.OpenFailure();
  switch (port_.ApplySettings(settings_, kFlowHardware)) {
    case TSerialPort::TSettingsResult::Applied:
      break;
    case TSerialPort::TSettingsResult::TextNotUnderstood:
    case TSerialPort::TSettingsResult::RateRefused:
    case TSerialPort::TSettingsResult::DeviceRefused:
      return "the port does not take " + PrintableText(settings);
  }
  port_.Purge(true, true);
  return std::nullopt;
}

bool ProbeLine::Write(std::string_view bytes) {
  const std::int64_t deadline = MonotonicMs() + 2000;
  while (!bytes.empty()) {
    const auto written =
        port_.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!written) return false;
    bytes.remove_prefix(*written);
    if (bytes.empty()) break;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0 || port_.WaitWritable(stop_, left) != TPortWait::Data) return false;
  }
  return true;
}

bool ProbeLine::ReadSome(std::string& into, std::int64_t limitMs) {
  if (port_.WaitReadable(stop_, limitMs) != TPortWait::Data) return false;
  std::array<std::uint8_t, 512> chunk{};
  const auto n = port_.Read(chunk.data(), chunk.size());
  if (!n) return false;
  into.append(reinterpret_cast<const char*>(chunk.data()), *n);
  return true;
}

std::string ProbeLine::ReadUntil(std::string_view until, std::int64_t limitMs) {
  std::string text;
  const std::int64_t deadline = MonotonicMs() + limitMs;
  for (std::int64_t left = limitMs; text.find(until) == std::string::npos && left > 0;
       left = deadline - MonotonicMs()) {
    if (!ReadSome(text, left)) break;
  }
  return text;
}

std::string ProbeLine::ReadFor(std::int64_t ms) {
  std::string text;
  const std::int64_t deadline = MonotonicMs() + ms;
  for (std::int64_t left = ms; left > 0; left = deadline - MonotonicMs()) {
    if (!ReadSome(text, left)) break;
  }
  return text;
}

ProbeExchange ProbeLine::Command(const std::string& command, std::int64_t limitMs) {
  ProbeExchange exchange{command, {}, false, false};
  if (!Write(command + "\r")) return exchange;
  const std::int64_t deadline = MonotonicMs() + limitMs;
  // The echo is no answer: the result is looked for after it.
  for (std::int64_t left = limitMs; left > 0; left = deadline - MonotonicMs()) {
    if (!ReadSome(exchange.answer, left)) break;
    std::string_view after = exchange.answer;
    if (after.starts_with(command + "\r")) after.remove_prefix(command.size() + 1);
    if (const auto result = FinalResult(after)) {
      exchange.answered = true;
      exchange.ok = *result == "OK" || *result == "0";
      break;
    }
  }
  return exchange;
}

}  // namespace zqv::cli
