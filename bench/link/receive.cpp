// Receive figures: voice data over the terminal against a plain reader of the same bytes, and
// the decoder's cost per byte of a long line without a result code.
#include <unistd.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/link/link_figures.h"
#include "bench/link/pty_io.h"
#include "bench/support/paired_rounds.h"
#include "modemsim/scenarios/scenario.h"
#include "modemsim/transport/pty_peer.h"
#include "tests/support/read_thread_events.h"
#include "zqv/link/modem.h"
#include "zqv/link/read_thread.h"
#include "zqv/os/event.h"

namespace zqv::bench {

namespace {

using namespace std::chrono_literals;

// The modem's side of a voice receive: CONNECT, the stuffed voice data and DLE ETX.
std::string ReceiveStream(const std::string& voice) {
  return sim::kConnect + Stuffed(voice);
}

struct LinkSide {
  explicit LinkSide(const std::filesystem::path& ports) : peer(ports, 65), modem(ports) {
    modem.FPortName = "COM65";
    modem.Open();
  }

  // From the first byte the modem sends to the link being back in command mode.
  double Seconds(const std::string& stream, std::size_t voiceSize) {
    modem.StartReceive("AT#VRX");
    if (!peer.ReadUntil("\r", 5s)) throw std::runtime_error("no AT#VRX");
    const auto start = Clock::now();
    std::thread writer([&] { WriteAll(peer.MasterFd(), stream, 65536); });
    const bool ended = WaitForObjects({&modem.FCommandModeEvent}, 10000) == 0;
    const double s = bench::Seconds(Clock::now() - start);
    writer.join();
    if (!ended || modem.FReadThread->ReceivedSize() != voiceSize)
      throw std::runtime_error("voice receive lost bytes");
    return s;
  }

  sim::PtyPeer peer;
  TModem modem;
};

struct RawSide {
  explicit RawSide(const std::filesystem::path& ports)
      : peer(ports, 66), fd(OpenTerminal(peer.DevicePath())) {}

  double Seconds(const std::string& stream) {
    const auto start = Clock::now();
    std::thread writer([&] { WriteAll(peer.MasterFd(), stream, 65536); });
    const std::size_t got = Drain(fd.Get(), stream.size());
    const double s = bench::Seconds(Clock::now() - start);
    writer.join();
    if (got != stream.size()) throw std::runtime_error("raw read lost bytes");
    return s;
  }

  sim::PtyPeer peer;
  sim::UniqueFd fd;
};

}  // namespace

void VoiceReceive(const std::filesystem::path& ports, int rounds) {
  LinkSide link(ports);
  RawSide raw(ports);
  std::mt19937 random(7);
  std::string voice(1 << 20, '\0');
  for (char& c : voice) c = static_cast<char>(random());
  const std::string stream = ReceiveStream(voice);
  std::vector<double> linkMiBs, rawMiBs, ratio;
  for (int round = 0; round < rounds; ++round) {
    double l = 0, r = 0;
    if (round % 2 == 0) {
      l = link.Seconds(stream, voice.size());
      r = raw.Seconds(stream);
    } else {
      r = raw.Seconds(stream);
      l = link.Seconds(stream, voice.size());
    }
    linkMiBs.push_back(1 / l);
    rawMiBs.push_back(1 / r);
    ratio.push_back(r / l);
  }
  Row("voice receive 1 MiB random (MiB/s of data)", SpreadOf(linkMiBs).median, "MiB/s",
      "raw read of the same stuffed bytes: " + std::to_string(SpreadOf(rawMiBs).median) + " MiB/s",
      Describe(SpreadOf(ratio)));
}

void Decoder(int rounds) {
  testing_support::ReadThreadEvents events;
  auto perByte = [&](std::size_t size) {
    TReadThread reader;
    events.Wire(reader);
    std::string text(size, 'x');
    for (std::size_t k = 0; k < text.size(); k += 64) text[k] = '\r';
    const auto start = Clock::now();
    for (std::size_t off = 0; off < text.size(); off += 512)
      reader.HandleBlock(reinterpret_cast<const std::uint8_t*>(text.data()) + off, 512);
    return Seconds(Clock::now() - start) * 1e9 / static_cast<double>(size);
  };
  std::vector<double> small, large, ratio;
  for (int round = 0; round < rounds; ++round) {
    const double s = perByte(1 << 18);
    const double l = perByte(1 << 20);
    small.push_back(s);
    large.push_back(l);
    ratio.push_back(l / s);
  }
  Row("receive 1 MiB without a result code", SpreadOf(large).median, "ns/byte",
      "256 KiB: " + std::to_string(SpreadOf(small).median) + " ns/byte (linear: ratio near 1)",
      Describe(SpreadOf(ratio)));
}

}  // namespace zqv::bench
