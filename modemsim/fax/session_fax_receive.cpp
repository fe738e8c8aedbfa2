#include <cstdlib>

#include "modemsim/fax/fax_lines.h"
#include "modemsim/session/modem_session.h"

// An incoming fax in class 2.0: the answer's reports, each page on AT+FDR once the terminal
// sends DC2, its status and post-page message, and the hang-up status at the end.

namespace zqv::sim {
namespace {

constexpr char kDc2 = 0x12;
// The caller announced another page and is gone: the page never comes (T2 timeout).
constexpr int kPageNotReceived = 73;

char Reversed(char c) {
  auto b = static_cast<unsigned char>(c);
  unsigned char r = 0;
  for (int i = 0; i < 8; ++i, b >>= 1) r = static_cast<unsigned char>((r << 1) | (b & 1));
  return static_cast<char>(r);
}

}  // namespace

bool ModemSession::FaxCaller() const {
  return incoming_ && !incoming_->call.faxPages.empty() && !incoming_->gone;
}

std::string ModemSession::FaxAnswerText() const {
  const IncomingCall& call = incoming_->call;
  return "\r\n+FCO\r\n\r\n+FTI:\"" + call.faxId + "\"\r\n\r\n+FCS:" + call.faxSession + "\r\n" +
         kOk;
}

void ModemSession::FaxCallAnswered() {
  incoming_->answered = true;
  incoming_->faxAnswered = true;
  inVoiceCall_ = false;
  Log(LogEntry::Kind::Event, "fax call answered");
}

void ModemSession::CallingTone(int serial, Clock::time_point now) {
  if (!incoming_ || incoming_->serial != serial || incoming_->faxAnswered || !FaxCaller() ||
      !inVoiceCall_)
    return;
  SendCode('c', now);
  timers_.Add(now + incoming_->call.callingToneGap,
              [this, serial](Clock::time_point due) { CallingTone(serial, due); });
}

ModemSession::Outcome ModemSession::StartFaxReceive(Clock::time_point now) {
  if (!FaxClass() || !inFaxCall_ || !incoming_ || !incoming_->faxAnswered) return Outcome::Error;
  ActiveCall& active = *incoming_;
  const IncomingCall& call = active.call;
  if (active.faxPagesDone >= call.faxPages.size() || active.gone) {
    inFaxCall_ = false;
    AnswerNow(FaxHangup(active.gone ? kPageNotReceived : 0), now);
    return Outcome::Done;
  }
  if (call.hangUpAfterPage && active.faxPagesDone >= *call.hangUpAfterPage) {
    active.gone = true;
    inFaxCall_ = false;
    Log(LogEntry::Kind::Event, "the fax caller hung up");
    AnswerNow(FaxHangup(kPageNotReceived), now);
    return Outcome::Done;
  }
  AnswerNow("\r\n+FCS:" + call.faxSession + "\r\n" + kConnect, now);
  mode_ = Mode::FaxReceive;
  return Outcome::Done;
}

void ModemSession::TakeFaxReceiveBytes(Clock::time_point now) {
  // Until the terminal is ready for the data, what it sends is dropped.
  const auto dc2 = pending_.find(kDc2);
  if (dc2 == std::string::npos) {
    pending_.clear();
    return;
  }
  pending_.erase(0, dc2 + 1);
  SendFaxPage(now);
}

void ModemSession::SendFaxPage(Clock::time_point now) {
  mode_ = Mode::Command;
  if (!incoming_) return;
  ActiveCall& active = *incoming_;
  const IncomingCall& call = active.call;
  const FaxCallPage& page = call.faxPages[active.faxPagesDone++];
  const auto order = parameters_.find("+FBO");
  const bool reversed = order != parameters_.end() && (std::atoi(order->second.c_str()) & 1) != 0;
  std::string bytes;
  bytes.reserve(page.data.size() + page.data.size() / 16 + 2);
  for (const char c : page.data) {
    const char b = reversed ? Reversed(c) : c;
    if (b == kDle) bytes += kDle;
    bytes += b;
  }
  bytes += kDle;
  bytes += kEtx;
  const Clock::time_point due = now + scenario_.commandDelay;
  Send(std::move(bytes), due);
  ++record_.faxPagesSent;
  Log(LogEntry::Kind::Event, "fax page sent: " + std::to_string(page.data.size()) + " bytes");
  // A caller about to hang up still announces another page.
  const bool more = active.faxPagesDone < call.faxPages.size() || call.hangUpAfterPage;
  Answer("\r\n+FPS:" + std::string(page.bad ? "2" : "1") + "," +
             std::to_string(CountFaxLines(page.data)) + ",0,0,0\r\n\r\n+FET:" + (more ? "0" : "2") +
             "\r\n" + kOk,
         due);
}

}  // namespace zqv::sim
