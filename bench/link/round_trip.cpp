// Command round trip of the link against a plain write/poll/read ping-pong on a terminal.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/link/link_figures.h"
#include "bench/link/pty_io.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/scenarios/scenario.h"
#include "modemsim/transport/pty_peer.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"

namespace zqv::bench {

namespace {

using namespace std::chrono_literals;

// The far end: answers OK to `count` command lines, on a thread of its own.
class Answerer {
 public:
  Answerer(const std::filesystem::path& ports, int com, int count)
      : peer_(ports, com), thread_([this, count] {
          NameThread("bench-answer");
          for (int i = 0; i < count; ++i) {
            if (!peer_.ReadUntil("\r", 5s)) return;
            peer_.Send(sim::kOk);
          }
        }) {}
  ~Answerer() { thread_.join(); }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

  std::string DevicePath() const { return peer_.DevicePath(); }

 private:
  sim::PtyPeer peer_;
  std::thread thread_;
};

class LinkSide {
 public:
  LinkSide(const std::filesystem::path& ports, int count, int com = 62, std::uint32_t spinUs = 0)
      : far_(ports, com, count), modem_(ports), spinUs_(spinUs) {
    modem_.FPortName = "COM" + std::to_string(com);
    modem_.SetSpinMicroseconds(spinUs);
    modem_.Open();
  }

  // The caller waits for the answer as the worker would: with the link's spin.
  void Enter() const { SetWaitSpinMicroseconds(spinUs_); }
  std::uint32_t SpinMicroseconds() const { return modem_.SpinMicroseconds(); }

  // Microseconds from Send to the response event.
  double Once() {
    modem_.FResponseEvent.Reset();
    const auto start = Clock::now();
    modem_.Send("AT\r");
    if (WaitForObjects({&modem_.FResponseEvent}, 5000) != 0) throw std::runtime_error("no OK");
    const double us = Seconds(Clock::now() - start) * 1e6;
    modem_.TakeResponse();
    return us;
  }

 private:
  Answerer far_;
  TModem modem_;
  std::uint32_t spinUs_;
};

class RawSide {
 public:
  RawSide(const std::filesystem::path& ports, int count)
      : far_(ports, 63, count), fd_(OpenTerminal(far_.DevicePath())) {}

  double Once() {
    char buf[64];
    const auto start = Clock::now();
    if (write(fd_.Get(), "AT\r", 3) != 3) throw std::runtime_error("raw write failed");
    std::string got;
    while (got.find(sim::kOk) == std::string::npos) {
      pollfd p{fd_.Get(), POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("no OK");
      const ssize_t n = read(fd_.Get(), buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return Seconds(Clock::now() - start) * 1e6;
  }

 private:
  Answerer far_;
  sim::UniqueFd fd_;
};

template <typename Side>
double MedianOf(Side& side, int count) {
  std::vector<double> us;
  for (int i = 0; i < count; ++i) us.push_back(side.Once());
  return SpreadOf(us).median;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A round of `count` round trips on one side: the median in us, and the process's CPU per
// round trip in us (every thread: the library's or the raw loop, and the far end).
template <typename Side>
std::pair<double, double> Measured(Side& side, int count) {
  const double cpu0 = ProcessCpuSeconds();
  const double median = MedianOf(side, count);
  return {median, (ProcessCpuSeconds() - cpu0) * 1e6 / count};
}

}  // namespace

void SpinRoundTrip(const std::filesystem::path& ports, int rounds, int perRound,
                   std::uint32_t spinUs) {
  LinkSide off(ports, rounds * perRound, 64);
  LinkSide on(ports, rounds * perRound, 65, spinUs);
  RawSide raw(ports, rounds * perRound);
  std::vector<double> offUs, onUs, rawUs, offCpu, onCpu, rawCpu, onRatio, offRatio, cpuRatio;
  for (int round = 0; round < rounds; ++round) {
    std::pair<double, double> o, s, r;
    // Three sides in turns, the order rotated every round.
    for (int k = 0; k < 3; ++k) {
      switch ((round + k) % 3) {
        case 0:
          off.Enter();
          o = Measured(off, perRound);
          break;
        case 1:
          on.Enter();
          s = Measured(on, perRound);
          break;
        default:
          SetWaitSpinMicroseconds(0);
          r = Measured(raw, perRound);
          break;
      }
    }
    SetWaitSpinMicroseconds(0);
    offUs.push_back(o.first);
    onUs.push_back(s.first);
    rawUs.push_back(r.first);
    offCpu.push_back(o.second);
    onCpu.push_back(s.second);
    rawCpu.push_back(r.second);
    offRatio.push_back(o.first / r.first);
    onRatio.push_back(s.first / r.first);
    cpuRatio.push_back(s.second / o.second);
  }
  const std::string spin = std::to_string(spinUs) + " us spin";
  const std::string applied = on.SpinMicroseconds() == spinUs ? "" : " (ignored here: 0)";
  Row("round trip, " + spin + applied + " (median)", SpreadOf(onUs).median, "us",
      "write/poll/read ping-pong: " + std::to_string(SpreadOf(rawUs).median) + " us; no spin " +
          std::to_string(SpreadOf(offUs).median) + " us, " + Describe(SpreadOf(offRatio)),
      Describe(SpreadOf(onRatio)));
  Row("CPU per round trip, " + spin + applied + " (process)", SpreadOf(onCpu).median, "us",
      "no spin: " + std::to_string(SpreadOf(offCpu).median) + " us; raw " +
          std::to_string(SpreadOf(rawCpu).median) + " us",
      Describe(SpreadOf(cpuRatio)));
}

void RoundTrip(const std::filesystem::path& ports, int rounds, int perRound) {
  LinkSide link(ports, rounds * perRound);
  RawSide raw(ports, rounds * perRound);
  std::vector<double> linkUs, rawUs, ratio;
  for (int round = 0; round < rounds; ++round) {
    double l = 0, r = 0;
    if (round % 2 == 0) {
      l = MedianOf(link, perRound);
      r = MedianOf(raw, perRound);
    } else {
      r = MedianOf(raw, perRound);
      l = MedianOf(link, perRound);
    }
    linkUs.push_back(l);
    rawUs.push_back(r);
    ratio.push_back(l / r);
  }
  Row("round trip Send(\"AT\\r\") to result (median)", SpreadOf(linkUs).median, "us",
      "write/poll/read ping-pong: " + std::to_string(SpreadOf(rawUs).median) + " us (" +
          std::to_string(perRound) + " each a round)",
      Describe(SpreadOf(ratio)));
}

void ProfileRoundTrips(const std::filesystem::path& ports, bool library, int count) {
  if (library) {
    LinkSide link(ports, count);
    for (int i = 0; i < count; ++i) link.Once();
  } else {
    RawSide raw(ports, count);
    for (int i = 0; i < count; ++i) raw.Once();
  }
}

}  // namespace zqv::bench
