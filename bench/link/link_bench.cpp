// Link figures against the limits a plain program reaches on the same terminal:
// transmit throughput, command round trip, receive cost of a long line, idle wake-ups.
// Prints one "ROW<TAB>figure<TAB>value<TAB>unit<TAB>compared with<TAB>ratio" line per figure.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modemsim/pty_peer.h"
#include "tests/support/read_thread_events.h"
#include "zqv/link/modem.h"
#include "zqv/link/read_thread.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Row(const std::string& figure, double value, const std::string& unit, const std::string& peer,
         double ratio) {
  std::printf("ROW\t%s\t%.3f\t%s\t%s\t%.3f\n", figure.c_str(), value, unit.c_str(), peer.c_str(),
              ratio);
  std::fflush(stdout);
}

std::filesystem::path MakePortsDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zqv-bench-XXXXXX").string();
  const char* dir = mkdtemp(pattern.data());
  setenv("ZQV_PORTS", dir, 1);
  return dir;
}

// Reads everything the client writes until `count` bytes came; returns when they did.
void Drain(zqv::sim::PtyPeer& peer, std::size_t count) {
  std::vector<char> buf(65536);
  std::size_t got = 0;
  while (got < count) {
    pollfd fd{peer.MasterFd(), POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) return;
    const ssize_t n = read(peer.MasterFd(), buf.data(), buf.size());
    if (n > 0) got += static_cast<std::size_t>(n);
  }
}

std::string Stuffed(const std::string& data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (c == '\x10') out.push_back(c);
  }
  return out + "\x10\x03";
}

double LinkTransmitSeconds(zqv::sim::PtyPeer& peer, zqv::TModem& modem, const std::string& data) {
  modem.FTransmitData.Clear();
  modem.FTransmitData.Write(data.data(), data.size());
  modem.StartTransmit("AT#VTX");
  peer.ReadUntil("\r", 5s);
  const std::size_t wire = Stuffed(data).size();
  const auto start = Clock::now();
  peer.Send("\r\nCONNECT\r\n");
  Drain(peer, wire);
  return Seconds(Clock::now() - start);
}

// The same stuffed bytes written straight to the terminal from one thread, `piece` bytes a write.
double RawWriteSeconds(zqv::sim::PtyPeer& peer, const std::string& wire, std::size_t piece) {
  const int fd = open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  const auto start = Clock::now();
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < wire.size()) {
      const ssize_t n = write(fd, wire.data() + off, std::min(piece, wire.size() - off));
      if (n > 0) {
        off += static_cast<std::size_t>(n);
      } else {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
      }
    }
  });
  Drain(peer, wire.size());
  writer.join();
  const double s = Seconds(Clock::now() - start);
  close(fd);
  return s;
}

void Transmit(const std::filesystem::path& ports) {
  std::mt19937 random(42);
  std::string randomData(1 << 20, '\0');
  for (char& c : randomData) c = static_cast<char>(random());
  const std::string dleData(1 << 20, '\x10');
  for (const auto& [name, data] :
       {std::pair{std::string("random"), randomData}, std::pair{std::string("DLE"), dleData}}) {
    double link = 1e9, raw = 1e9, rawChunks = 1e9;
    // The link writes one chunk (4096 data bytes, stuffed) at a time.
    const std::size_t chunk = Stuffed(data.substr(0, 4096)).size() - 2;
    for (int round = 0; round < 3; ++round) {
      {
        zqv::sim::PtyPeer peer(ports, 60);
        zqv::TModem modem(ports);
        modem.FPortName = "COM60";
        modem.Open();
        link = std::min(link, LinkTransmitSeconds(peer, modem, data));
      }
      {
        zqv::sim::PtyPeer peer(ports, 61);
        raw = std::min(raw, RawWriteSeconds(peer, Stuffed(data), 8194));
      }
      {
        zqv::sim::PtyPeer peer(ports, 61);
        rawChunks = std::min(rawChunks, RawWriteSeconds(peer, Stuffed(data), chunk));
      }
    }
    const double mib = 1.0;
    Row("transmit 1 MiB " + name + " (MiB/s of data)", mib / link, "MiB/s",
        "raw write of the stuffed bytes, 8 KiB a write: " + std::to_string(mib / raw) + " MiB/s",
        raw / link);
    Row("transmit 1 MiB " + name + " (MiB/s of data)", mib / link, "MiB/s",
        "raw write of the stuffed bytes, a chunk a write: " + std::to_string(mib / rawChunks) +
            " MiB/s",
        rawChunks / link);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void RoundTrip(const std::filesystem::path& ports) {
  constexpr int kRounds = 2000;
  std::vector<double> link, raw;
  {
    zqv::sim::PtyPeer peer(ports, 62);
    zqv::TModem modem(ports);
    modem.FPortName = "COM62";
    modem.Open();
    std::thread answerer([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!peer.ReadUntil("\r", 5s)) return;
        peer.Send("\r\nOK\r\n");
      }
    });
    for (int i = 0; i < kRounds; ++i) {
      modem.FResponseEvent.Reset();
      const auto start = Clock::now();
      modem.Send("AT\r");
      zqv::WaitForObjects({&modem.FResponseEvent}, 5000);
      link.push_back(Seconds(Clock::now() - start) * 1e6);
      modem.TakeResponse();
    }
    answerer.join();
  }
  {
    zqv::sim::PtyPeer peer(ports, 63);
    const int fd = open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::thread answerer([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (!peer.ReadUntil("\r", 5s)) return;
        peer.Send("\r\nOK\r\n");
      }
    });
    char buf[64];
    for (int i = 0; i < kRounds; ++i) {
      const auto start = Clock::now();
      [[maybe_unused]] ssize_t w = write(fd, "AT\r", 3);
      std::string got;
      while (got.find("\r\nOK\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5000);
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
      raw.push_back(Seconds(Clock::now() - start) * 1e6);
    }
    answerer.join();
    close(fd);
  }
  const double l = Median(link), r = Median(raw);
  Row("round trip Send(\"AT\\r\") to result (median)", l, "us",
      "write/poll/read ping-pong: " + std::to_string(r) + " us", l / r);
}

void Receive() {
  zqv::testing_support::ReadThreadEvents events;
  double perByte[2] = {};
  const std::size_t sizes[2] = {1 << 18, 1 << 20};
  for (int i = 0; i < 2; ++i) {
    zqv::TReadThread reader;
    events.Wire(reader);
    std::string text(sizes[i], 'x');
    for (std::size_t k = 0; k < text.size(); k += 64) text[k] = '\r';
    const auto start = Clock::now();
    for (std::size_t off = 0; off < text.size(); off += 512) {
      reader.HandleBlock(reinterpret_cast<const std::uint8_t*>(text.data()) + off, 512);
    }
    perByte[i] = Seconds(Clock::now() - start) * 1e9 / static_cast<double>(sizes[i]);
  }
  Row("receive 1 MiB without a result code", perByte[1], "ns/byte",
      "256 KiB: " + std::to_string(perByte[0]) + " ns/byte (linear: ratio near 1)",
      perByte[1] / perByte[0]);
}

long ContextSwitches() {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string key;
    long value = 0;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> value;
        total += value;
      }
    }
  }
  return total;
}

void Idle(const std::filesystem::path& ports) {
  zqv::sim::PtyPeer peer(ports, 64);
  zqv::TModem modem(ports);
  modem.FPortName = "COM64";
  modem.Open();
  std::this_thread::sleep_for(200ms);
  const long before = ContextSwitches();
  std::this_thread::sleep_for(5s);
  const long woke = ContextSwitches() - before - 1;  // this thread's own sleep
  Row("idle open link, wake-ups in 5 s", static_cast<double>(std::max(0L, woke)), "switches",
      "goal 0", 0);
}

}  // namespace

int main() {
  const auto ports = MakePortsDir();
  Transmit(ports);
  RoundTrip(ports);
  Receive();
  Idle(ports);
  std::filesystem::remove_all(ports);
  return 0;
}
