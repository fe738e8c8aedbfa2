#include "modemsim/session/sim_modem.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace zqv::sim {
namespace {

std::string_view Stripped(std::string_view line) {
  const auto at = line.find_first_not_of("\n ");
  return at == std::string_view::npos ? std::string_view() : line.substr(at);
}

int Count(std::string_view text, std::string_view what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A wedged modem knows its port was opened anew by the line settings the opener sets: it marks
// them with a rate of 0, which no opener keeps.
void MarkLineSettings(int master) {
  termios tio{};
  if (::tcgetattr(master, &tio) != 0) return;
  ::cfsetispeed(&tio, B0);
  ::cfsetospeed(&tio, B0);
  ::tcsetattr(master, TCSANOW, &tio);
}

bool LineSettingsSetAnew(int master) {
  termios tio{};
  return ::tcgetattr(master, &tio) == 0 && ::cfgetospeed(&tio) != B0;
}

}  // namespace

SimModem::SimModem(Scenario scenario, PortOptions port, LogFn log)
    : scenario_(std::move(scenario)),
      log_(std::move(log)),
      port_(port),
      peer_(std::make_unique<PtyPeer>(port.portsDir, port.comNumber)),
      session_(scenario_, script_, record_, out_, log_),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (!wake_.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
  portLink_ = peer_->PortLink();
  script_.calls.assign(scenario_.calls.begin(), scenario_.calls.end());
  thread_ = std::thread([this] { Run(); });
}

SimModem::~SimModem() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
}

void SimModem::Wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(wake_.Get(), &one, sizeof one);
}

void SimModem::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    Clock::time_point now = Clock::now();
    session_.ScriptChanged(now);
    session_.RunTimers(now);
    if (script_.vanish && !peer_->Vanished()) {
      if (scenario_.returnAfter) {
        spare_ = std::make_unique<PtyPeer>(std::filesystem::path(), 0);
        returnAt_ = now + *scenario_.returnAfter;
      }
      peer_->Vanish();
      wedgeMarked_ = false;
      session_.OnVanished();
    }
    if (returnAt_ && now >= *returnAt_) {
      returnAt_.reset();
      script_.vanish = false;
      peer_ = std::move(spare_);
      peer_->Register(port_.portsDir, port_.comNumber);
      ++record_.returns;
      session_.OnReturned(now);
    }
    if (session_.Wedged() && !wedgeMarked_ && !peer_->Vanished()) {
      MarkLineSettings(peer_->MasterFd());
      wedgeMarked_ = true;
    }
    out_.Flush(peer_->MasterFd(), now, record_.answers);
    changed_.notify_all();

    pollfd fds[2] = {{wake_.Get(), POLLIN, 0}, {-1, 0, 0}};
    std::size_t allowance = 0;
    if (!peer_->Vanished()) {
      allowance = script_.stalled ? 0 : session_.InputAllowance(now);
      fds[1].fd = peer_->MasterFd();
      fds[1].events =
          static_cast<short>((allowance > 0 ? POLLIN : 0) | (out_.HeadDue(now) ? POLLOUT : 0));
    }
    // The next thing due; output that is due already waits for POLLOUT instead.
    std::optional<Clock::time_point> deadline = session_.NextTimer(now);
    if (returnAt_) deadline = deadline ? std::min(*deadline, *returnAt_) : *returnAt_;
    const auto outDue = out_.NextDue();
    if (outDue && !out_.HeadDue(now)) deadline = deadline ? std::min(*deadline, *outDue) : *outDue;
    const int timeout = deadline ? PollTimeoutUntil(*deadline) : -1;

    lock.unlock();
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    lock.lock();

    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const auto n = ::read(wake_.Get(), &count, sizeof count);
    }
    if (fds[1].fd < 0 || peer_->Vanished()) continue;
    // The script may have changed while the lock was free: a stall holds from its call on.
    allowance = script_.stalled ? 0 : session_.InputAllowance(Clock::now());
    if ((fds[1].revents & POLLIN) && allowance > 0) {
      char chunk[4096];
      const ssize_t n = ::read(fds[1].fd, chunk, std::min(sizeof chunk, allowance));
      if (n > 0) {
        const std::string_view bytes(chunk, static_cast<std::size_t>(n));
        record_.wire.append(bytes);
        if (wedgeMarked_ && LineSettingsSetAnew(fds[1].fd)) {
          wedgeMarked_ = false;
          session_.PortReopened();
        }
        session_.OnInput(bytes, Clock::now());
      }
    } else if (!(fds[1].revents & POLLIN) && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
      script_.vanish = true;  // the terminal is gone under us: behave as unplugged
    }
  }
}

std::string SimModem::DevicePath() const {
  std::lock_guard lock(mu_);
  return peer_->DevicePath();
}

void SimModem::QueueDial(CallPlan plan) {
  Change([&] { script_.dials.push_back(std::move(plan)); });
}

void SimModem::QueueAnswer(CallPlan plan) {
  Change([&] { script_.answers.push_back(std::move(plan)); });
}

void SimModem::QueueCall(IncomingCall call) {
  Change([&] { script_.calls.push_back(std::move(call)); });
}

void SimModem::QueuePageAnswer(std::string text) {
  Change([&] { script_.pageAnswers.push_back(std::move(text)); });
}

void SimModem::At(Anchor anchor, milliseconds after, Action action) {
  Change([&] { script_.actions.push_back({anchor, after, std::move(action)}); });
}

void SimModem::SendCodes(std::string codes, Anchor anchor, milliseconds after, milliseconds gap) {
  At(anchor, after, Action::Codes(std::move(codes), gap));
}

void SimModem::Ring(int count, milliseconds interval) {
  At(Anchor::Now, milliseconds(0), Action::Ring(count, interval));
}

void SimModem::SetAnswerFault(AnswerFault fault) {
  Change([&] { script_.fault = std::move(fault); });
}

void SimModem::StallReading(bool stalled) {
  Change([&] { script_.stalled = stalled; });
}

void SimModem::Vanish() {
  Change([&] { script_.vanish = true; });
  WaitUntil([](const Recording& r) { return r.vanished; }, milliseconds(5000));
}

void SimModem::Update(const std::function<void(Scenario&)>& change) {
  Change([&] { change(scenario_); });
}

Recording SimModem::Snapshot() const {
  std::lock_guard lock(mu_);
  return record_;
}

std::vector<std::string> SimModem::CommandLines() const {
  std::lock_guard lock(mu_);
  return record_.commandLines;
}

bool SimModem::WaitUntil(const std::function<bool(const Recording&)>& done,
                         milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return done(record_); });
}

std::optional<std::string> SimModem::WaitForCommand(std::string_view prefix, milliseconds timeout,
                                                    int occurrence) const {
  std::optional<std::string> found;
  WaitUntil(
      [&](const Recording& r) {
        int seen = 0;
        for (const std::string& line : r.commandLines) {
          if (Stripped(line).substr(0, prefix.size()) == prefix && ++seen == occurrence) {
            found = line;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

bool SimModem::WaitForTransmitEnd(milliseconds timeout, int count) const {
  return WaitUntil([count](const Recording& r) { return r.EndedTransmits() >= count; }, timeout);
}

bool SimModem::WaitForReceiveEnd(milliseconds timeout, int count) const {
  return WaitUntil(
      [count](const Recording& r) {
        return std::count_if(r.receives.begin(), r.receives.end(),
                             [](const VoiceReceive& v) { return v.ended; }) >= count;
      },
      timeout);
}

bool SimModem::WaitForPage(milliseconds timeout, int count) const {
  return WaitUntil(
      [count](const Recording& r) {
        return std::count_if(r.pages.begin(), r.pages.end(),
                             [](const FaxPage& p) { return p.ended; }) >= count;
      },
      timeout);
}

bool SimModem::WaitForOutput(std::string_view text, milliseconds timeout, int count) const {
  return WaitUntil([&](const Recording& r) { return Count(r.answers, text) >= count; }, timeout);
}

}  // namespace zqv::sim
