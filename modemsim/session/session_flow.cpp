#include <algorithm>
#include <cstdlib>

#include "modemsim/session/modem_session.h"

// AT+IFC: how each side holds the other's bytes. A pseudo-terminal carries no RTS or CTS, so
// RTS/CTS shows only as reading that stops (the terminal's writes then wait in the kernel);
// XON/XOFF goes in band.

namespace zqv::sim {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

bool ParseFlow(const std::string& text, int& value) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '2') return false;
  value = text[0] - '0';
  return true;
}

}  // namespace

ModemSession::Outcome ModemSession::FlowSetting(const std::string& value, std::string& info) {
  if (value == "?") {
    info += "\r\n+IFC: " + std::to_string(flow_.byDte) + "," + std::to_string(flow_.byDce) + "\r\n";
    return Outcome::Ok;
  }
  if (value == "=?") {
    info += "\r\n+IFC: (0-2),(0-2)\r\n";
    return Outcome::Ok;
  }
  if (value.size() < 2 || value[0] != '=') return Outcome::Error;
  // "=a" leaves the second as it is; "=a,b" sets both.
  const std::string args = value.substr(1);
  const std::size_t comma = args.find(',');
  FlowControl flow = flow_;
  if (!ParseFlow(args.substr(0, comma), flow.byDte)) return Outcome::Error;
  if (comma != std::string::npos && !ParseFlow(args.substr(comma + 1), flow.byDce))
    return Outcome::Error;
  flow_ = flow;
  if (flow_.byDte != 1) out_.Hold(false);
  return Outcome::Ok;
}

std::size_t ModemSession::FifoBytes() const {
  // At least one frame, or the play could never start.
  const auto frames = static_cast<std::size_t>(
      std::max<std::chrono::milliseconds::rep>(1, scenario_.transmitFifo.count() / 20));
  return frames * InfoOf(ActiveCodec()).periodBytes;
}

void ModemSession::FillFifo(char byte, std::size_t count, Clock::time_point now) {
  if (flow_.byDce == 0) {
    // Nothing holds the terminal back: what finds the FIFO full is lost.
    const std::size_t room =
        playBuffer_.size() < FifoBytes() ? FifoBytes() - playBuffer_.size() : 0;
    record_.transmits.back().lost += count - std::min(count, room);
    count = std::min(count, room);
  }
  playBuffer_.append(count, byte);
  VoiceTransmit& transmit = record_.transmits.back();
  transmit.maxHeld = std::max(transmit.maxHeld, playBuffer_.size());
  if (flow_.byDce == 1 && !xoffSent_ && playBuffer_.size() >= FifoBytes()) {
    out_.PushFirst(std::string(1, kXoff), now);
    xoffSent_ = true;
    ++transmit.xoffs;
  }
}

void ModemSession::FifoDrained(Clock::time_point now) {
  if (!xoffSent_ || playBuffer_.size() > FifoBytes() / 2) return;
  out_.PushFirst(std::string(1, kXon), now);
  xoffSent_ = false;
}

void ModemSession::TakeFlowBytes() {
  // In a transmit or a page the terminal's bytes are data.
  if (flow_.byDte != 1 || mode_ == Mode::VoiceTransmit || mode_ == Mode::FaxPage) return;
  std::size_t kept = 0;
  for (const char c : pending_) {
    if (c == kXoff) {
      if (!out_.Held()) ++record_.outputHolds;
      out_.Hold(true);
    } else if (c == kXon) {
      out_.Hold(false);
    } else {
      pending_[kept++] = c;
    }
  }
  pending_.resize(kept);
}

}  // namespace zqv::sim
