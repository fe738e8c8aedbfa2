#include <algorithm>
#include <cstdlib>

#include "modemsim/fax/fax_lines.h"
#include "modemsim/fax/fax_session.h"
#include "modemsim/session/modem_session.h"

// An incoming fax in class 2.0 or class 2: the answer's reports, each page on AT+FDR once the
// terminal sends DC2, its status and post-page message, and the hang-up status at the end.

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
  // The caller chooses its session from what the modem offered (its +FCC and +FIS).
  const FaxWords words = WordsOf(Class2());
  return std::string("\r\n") + words.connection + "\r\n\r\n" + words.callerId + "\"" +
         incoming_->call.faxId + "\"\r\n\r\n" + words.session +
         SettleFaxSession(incoming_->call.faxSession, LocalFaxCapabilities()) + "\r\n" + kOk;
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
    AnswerNow(ClassHangup(Class2(), active.gone ? kPageNotReceived : 0), now);
    return Outcome::Done;
  }
  if (call.hangUpAfterPage && active.faxPagesDone >= *call.hangUpAfterPage) {
    active.gone = true;
    inFaxCall_ = false;
    Log(LogEntry::Kind::Event, "the fax caller hung up");
    AnswerNow(ClassHangup(Class2(), kPageNotReceived), now);
    return Outcome::Done;
  }
  // The session went with the answer; each page starts with CONNECT alone.
  AnswerNow(kConnect, now);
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
  // Class 2.0 hands the page over in line order unless +FBO=1 asks for the other. Class 2
  // modems give it most significant bit first unless +FBOR=1 asks for line order.
  const bool class2 = Class2();
  const auto order = parameters_.find(class2 ? "+FBOR" : "+FBO");
  const bool odd = order != parameters_.end() && (std::atoi(order->second.c_str()) & 1) != 0;
  const bool reversed = class2 ? !odd : odd;
  // A receiving modem hands over what it demodulates after the return to control until it
  // finds the carrier gone, so the last code is never the data's last bit: a byte of zero
  // fill stands for that. A decoder that looks ahead past a code (efax's) counts a page whose
  // data stops at the code's last bit as received with errors.
  const std::string data = WithReturnToControl(page.data) + '\0';
  std::string bytes;
  bytes.reserve(data.size() + data.size() / 16 + 2);
  for (const char c : data) {
    const char b = reversed ? Reversed(c) : c;
    if (b == kDle) bytes += kDle;
    bytes += b;
  }
  bytes += kDle;
  bytes += kEtx;
  Clock::time_point due = now + scenario_.commandDelay;
  const int rate = PacedBytesPerSecond();
  if (rate == 0) {
    Send(std::move(bytes), due);
  } else {
    // The line carries the page at the session's bit rate: a piece every 20 ms of it.
    const std::size_t piece = std::max<std::size_t>(1, static_cast<std::size_t>(rate) / 50);
    const Clock::time_point start = due;
    for (std::size_t from = 0; from < bytes.size(); from += piece) {
      const std::size_t end = std::min(bytes.size(), from + piece);
      due = start + std::chrono::microseconds(static_cast<long long>(end) * 1000000 / rate);
      Send(bytes.substr(from, end - from), due);
    }
  }
  ++record_.faxPagesSent;
  Log(LogEntry::Kind::Event, "fax page sent: " + std::to_string(page.data.size()) + " bytes");
  // A caller about to hang up still announces another page.
  const bool more = active.faxPagesDone < call.faxPages.size() || call.hangUpAfterPage;
  const FaxWords words = WordsOf(class2);
  const std::string lines = std::to_string(CountFaxLines(data));
  Answer("\r\n" + std::string(words.pageStatus) + (page.bad ? "2," : "1,") + lines +
             (class2 ? ",0,0" : ",0,0,0") + "\r\n\r\n+FET:" + (more ? "0" : "2") + "\r\n" + kOk,
         due);
}

}  // namespace zqv::sim
