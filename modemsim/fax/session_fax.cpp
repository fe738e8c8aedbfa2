#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>

#include "modemsim/fax/fax_lines.h"
#include "modemsim/fax/fax_session.h"
#include "modemsim/session/modem_session.h"

// Fax sending in service class 2.0 and class 2: the dial's reports of the far end, the
// session on the first AT+FDT, page data until DLE and a post-page code (or DLE ETX and
// AT+FET), and the page status.

namespace zqv::sim {
namespace {

constexpr char kXon = 0x11;

// The capabilities a parameter text left by the terminal gives, over the modem's own.
std::string Setting(const std::map<std::string, std::string>& parameters,
                    std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto it = parameters.find(name);
    if (it != parameters.end() && !it->second.empty())
      return FillFaxParameters(it->second, kFaxCapabilities);
  }
  return kFaxCapabilities;
}

}  // namespace

std::string ModemSession::LocalFaxCapabilities() const {
  // What the modem may do (+FCC) and what the terminal wants of this session (+FIS).
  return SettleFaxSession(Setting(parameters_, {"+FCC", "+FDCC"}),
                          Setting(parameters_, {"+FIS", "+FDIS"}));
}

std::string ModemSession::FaxDialAnswer() const {
  const FaxWords words = WordsOf(Class2());
  return std::string("\r\n") + words.connection + "\r\n\r\n" + words.calledId + "\"" +
         scenario_.faxRemoteId + "\"\r\n\r\n" + words.capabilities +
         scenario_.faxRemoteCapabilities + "\r\n" + kOk;
}

std::string ModemSession::RemoteCapabilities(const std::string& answer) const {
  for (const char* report : {"+FIS:", "+FDIS:", "+FCS:", "+FDCS:"}) {
    const auto at = answer.find(report);
    if (at == std::string::npos) continue;
    const auto from = at + std::char_traits<char>::length(report);
    return answer.substr(from, answer.find('\r', from) - from);
  }
  return scenario_.faxRemoteCapabilities;
}

// A little ahead of the line, as a modem's buffer would be.
constexpr std::size_t kPageBuffer = 64;

int ModemSession::PacedBytesPerSecond() const {
  if (!scenario_.faxPaced) return 0;
  const double scale = scenario_.faxTimeScale > 0 ? scenario_.faxTimeScale : 1.0;
  const double rate = FaxSessionBytesPerSecond(faxSession_) / scale;
  return rate >= 1e9 ? 0 : std::max(1, static_cast<int>(rate));
}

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
  const bool connect = scenario_.sendAnswer.find(kConnect) != std::string::npos;
  std::string answer = scenario_.sendAnswer;
  if (connect && !sessionReported_) {
    // The first page sends the session the modem chose: the far end's offer cut down to what
    // the modem and the terminal allow.
    faxSession_ = SettleFaxSession(LocalFaxCapabilities(), faxRemote_);
    answer = "\r\n" + std::string(WordsOf(Class2()).session) + faxSession_ + "\r\n" + answer;
    sessionReported_ = true;
  }
  AnswerNow(answer, now);
  if (!connect) return Outcome::Done;
  const char ready = scenario_.faxReadyByte.value_or(Class2() ? kXon : 0);
  if (ready != 0) Send(std::string(1, ready), now + scenario_.commandDelay);
  mode_ = Mode::FaxPage;
  pageBytesPerSecond_ = PacedBytesPerSecond();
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

std::string ModemSession::PageStatus(bool last) {
  // Page good (MCF), with the lines it held and none bad; class 2 gives the status alone.
  const bool class2 = Class2();
  std::string status = "\r\n" + std::string(WordsOf(class2).pageStatus) + "1";
  if (!class2) status += "," + std::to_string(lastPageLines_) + ",0,0,0";
  status += "\r\n";
  if (!last) return status + kOk;
  inFaxCall_ = false;
  return status + ClassHangup(class2, 0);
}

void ModemSession::EndPage(char code, Clock::time_point now) {
  FaxPage& page = record_.pages.back();
  page.endCode = code;
  page.ended = true;
  mode_ = Mode::Command;
  lastPageLines_ = CountFaxLines(page.data);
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
    answer = kOk;  // the post-page message follows as AT+FET
  } else {
    answer = PageStatus(code == '.');
  }
  if (answer.find("+FHS:") != std::string::npos || answer.find("+FHNG:") != std::string::npos)
    inFaxCall_ = false;
  AnswerNow(answer, now);
}

ModemSession::Outcome ModemSession::PageEnd(const std::string& value, std::string& info,
                                            Clock::time_point now) {
  if (!inFaxCall_ || value.size() < 2 || value[0] != '=') return Outcome::Error;
  // 0 MPS, 1 EOM, 2 EOP; 4 to 6 the same with a procedure interrupt.
  const int message = std::atoi(value.c_str() + 1);
  if (message < 0 || message > 6 || message == 3) return Outcome::Error;
  const bool last = message == 2 || message == 6;
  if (Class2() && last) {
    // The page's status answers the command. The modem then ends the call with the far end
    // and reports it to the +FK that asks for the end, or by itself a moment later.
    info += PageStatus(false);
    info.resize(info.size() - std::char_traits<char>::length(kOk));
    inFaxCall_ = false;
    const auto later = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(scenario_.faxTimeScale > 0 ? scenario_.faxTimeScale : 1.0));
    hangupReport_ =
        timers_.Add(now + scenario_.commandDelay + later, [this](Clock::time_point due) {
          hangupReport_ = 0;
          Answer("\r\n+FHNG:0\r\n", due);
        });
    return Outcome::Ok;
  }
  std::string status = PageStatus(last);
  // The final OK is the line's own.
  status.resize(status.size() - std::char_traits<char>::length(kOk));
  info += status;
  return Outcome::Ok;
}

ModemSession::Outcome ModemSession::EndFaxSession(std::string& info) {
  if (hangupReport_ != 0) {
    // The call's end was due to be reported: it answers this command.
    timers_.Cancel(hangupReport_);
    hangupReport_ = 0;
    info += "\r\n+FHNG:0\r\n";
  }
  inFaxCall_ = false;
  return Outcome::Ok;
}

}  // namespace zqv::sim
