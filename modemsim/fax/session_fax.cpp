#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "modemsim/fax/fax_lines.h"
#include "modemsim/session/modem_session.h"

// Fax service class 2.0 (and class 2) sending: the call's reports, page data until DLE and a
// post-page code, and the page status.

namespace zqv::sim {

std::string ModemSession::FaxDialAnswer() const {
  // The session's parameters are the terminal's own: the far end takes anything.
  std::string session = kFaxCapabilities;
  for (const char* name : {"+FIS", "+FDIS", "+FCC", "+FDCC"}) {
    const auto it = parameters_.find(name);
    if (it != parameters_.end() && !it->second.empty()) {
      session = it->second;
      break;
    }
  }
  if (class_ == "2") return "\r\n+FCON\r\n\r\n+FDCS:" + session + "\r\n" + kOk;
  return "\r\n+FCO\r\n\r\n+FCS:" + session + "\r\n" + kOk;
}

std::string ModemSession::FaxSession(const std::string& answer) {
  for (const char* report : {"+FCS:", "+FDCS:"}) {
    const auto at = answer.find(report);
    if (at == std::string::npos) continue;
    const auto from = at + std::char_traits<char>::length(report);
    return answer.substr(from, answer.find('\r', from) - from);
  }
  return kFaxCapabilities;
}

namespace {

// Bytes per second of the bit rate code (the second session value): 2400 to 14400 bit/s.
int PageRate(const std::string& session) {
  const auto comma = session.find(',');
  const int code = comma == std::string::npos ? 3 : std::atoi(session.c_str() + comma + 1);
  return (code >= 0 && code <= 5 ? 2400 * (code + 1) : 9600) / 8;
}

}  // namespace

// A little ahead of the line, as a modem's buffer would be.
constexpr std::size_t kPageBuffer = 64;

std::size_t ModemSession::PageBytesDue(Clock::time_point now) const {
  if (now <= pageStart_) return kPageBuffer;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - pageStart_);
  return kPageBuffer + static_cast<std::size_t>(elapsed.count()) *
                           static_cast<std::size_t>(pageBytesPerSecond_) / 1000000;
}

Clock::time_point ModemSession::PageTimeOf(std::size_t bytes) const {
  const std::size_t carried = bytes > kPageBuffer ? bytes - kPageBuffer : 0;
  const auto us = (carried * 1000000 + static_cast<std::size_t>(pageBytesPerSecond_) - 1) /
                  static_cast<std::size_t>(pageBytesPerSecond_);
  return pageStart_ + std::chrono::microseconds(us);
}

ModemSession::Outcome ModemSession::StartPage(Clock::time_point now) {
  if (!FaxClass() || !inFaxCall_) return Outcome::Error;
  AnswerNow(scenario_.sendAnswer, now);
  if (scenario_.sendAnswer.find(kConnect) == std::string::npos) return Outcome::Done;
  if (scenario_.faxReadyByte != 0)
    Send(std::string(1, scenario_.faxReadyByte), now + scenario_.commandDelay);
  mode_ = Mode::FaxPage;
  pageBytesPerSecond_ = scenario_.faxPaced ? PageRate(faxSession_) : 0;
  pageStart_ = now + scenario_.commandDelay;
  pageTaken_ = 0;
  record_.pages.emplace_back();
  decoder_.Reset();
  Log(LogEntry::Kind::Event, "fax page started");
  Fire(Anchor::PageStart, now);
  return Outcome::Done;
}

void ModemSession::TakePageBytes(Clock::time_point now) {
  FaxPage& page = record_.pages.back();
  std::size_t i = 0;
  while (i < pending_.size()) {
    const DleDecoder::Step step = decoder_.Feed(pending_[i++]);
    ++pageTaken_;
    if (step.dataBytes > 0) {
      page.data.append(static_cast<std::size_t>(step.dataBytes), step.data);
    } else if (step.isCode &&
               (step.code == '.' || step.code == ',' || step.code == ';' || step.code == kEtx)) {
      pending_.erase(0, i);
      EndPage(step.code, now);
      return;
    }
  }
  pending_.clear();
}

void ModemSession::EndPage(char code, Clock::time_point now) {
  FaxPage& page = record_.pages.back();
  page.endCode = code;
  page.ended = true;
  mode_ = Mode::Command;
  Log(LogEntry::Kind::Event, "fax page ended: " + std::to_string(page.data.size()) + " bytes");
  if (!scenario_.pageFile.empty()) {
    std::ofstream file(scenario_.pageFile, std::ios::binary | std::ios::trunc);
    const std::string all = record_.AllPages();
    file.write(all.data(), static_cast<std::streamsize>(all.size()));
    if (!file) Log(LogEntry::Kind::Event, "cannot write " + scenario_.pageFile.string());
  }
  std::string answer;
  if (!script_.pageAnswers.empty()) {
    answer = script_.pageAnswers.front();
    script_.pageAnswers.pop_front();
  } else if (!scenario_.pageAnswer.empty()) {
    answer = scenario_.pageAnswer;
  } else if (code == kEtx) {
    answer = kOk;  // class 2: the post-page message follows as AT+FET
  } else {
    // Page good (MCF), with the lines it held and none bad.
    answer = "\r\n+FPS:1," + std::to_string(CountFaxLines(page.data)) + ",0,0,0\r\n";
    answer += code == '.' ? FaxHangup(0) : std::string(kOk);
  }
  if (answer.find("+FHS:") != std::string::npos || answer.find("+FHNG:") != std::string::npos)
    inFaxCall_ = false;
  AnswerNow(answer, now);
}

ModemSession::Outcome ModemSession::PageEnd(const std::string& value, std::string& info) {
  if (!inFaxCall_ || value.size() < 2 || value[0] != '=') return Outcome::Error;
  info += "\r\n+FPTS:1\r\n";
  if (value == "=2") {  // end of procedure: the call is over
    info += "\r\n+FHNG:0\r\n";
    inFaxCall_ = false;
  }
  return Outcome::Ok;
}

}  // namespace zqv::sim
