// Command round trip of the link against a plain write/poll/read ping-pong on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/link/link_figures.h"
#include "bench/link/pty_io.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/pty_peer.h"
#include "modemsim/scenario.h"
#include "zqv/link/event.h"
#include "zqv/link/modem.h"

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
  LinkSide(const std::filesystem::path& ports, int count) : far_(ports, 62, count), modem_(ports) {
    modem_.FPortName = "COM62";
    modem_.Open();
  }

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
};

class RawSide {
 public:
  RawSide(const std::filesystem::path& ports, int count)
      : far_(ports, 63, count),
        fd_(open(far_.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("cannot open the terminal");
  }
  ~RawSide() { close(fd_); }
  RawSide(const RawSide&) = delete;
  RawSide& operator=(const RawSide&) = delete;

  double Once() {
    char buf[64];
    const auto start = Clock::now();
    if (write(fd_, "AT\r", 3) != 3) throw std::runtime_error("raw write failed");
    std::string got;
    while (got.find(sim::kOk) == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("no OK");
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return Seconds(Clock::now() - start) * 1e6;
  }

 private:
  Answerer far_;
  int fd_;
};

template <typename Side>
double MedianOf(Side& side, int count) {
  std::vector<double> us;
  for (int i = 0; i < count; ++i) us.push_back(side.Once());
  return SpreadOf(us).median;
}

}  // namespace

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
