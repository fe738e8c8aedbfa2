// Transmit throughput of the link against a plain program writing the same stuffed bytes.
#include <unistd.h>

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
#include "zqv/link/control_thread.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"

namespace zqv::bench {

namespace {

using namespace std::chrono_literals;

// Long enough that a transfer outlasts the scheduler's hiccups (tens of milliseconds).
constexpr std::size_t kMiB = 4;

std::string RandomData() {
  std::mt19937 random(42);
  std::string data(kMiB << 20, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

struct LinkSide {
  LinkSide(const std::filesystem::path& ports, int port, std::size_t chunksAhead)
      : peer(ports, port), modem(ports) {
    modem.FPortName = "COM" + std::to_string(port);
    modem.SetChunksAhead(chunksAhead);
    modem.Open();
  }

  // From the CONNECT that starts the stream to the last stuffed byte at the far end.
  double Seconds(const std::string& data, std::size_t wire) {
    modem.FTransmitData.Clear();
    modem.FTransmitData.Write(data.data(), data.size());
    modem.StartTransmit("AT#VTX");
    if (!peer.ReadUntil("\r", 5s)) throw std::runtime_error("no AT#VTX");
    const auto start = Clock::now();
    peer.Send(sim::kConnect);
    const std::size_t got = Drain(peer.MasterFd(), wire);
    const double s = bench::Seconds(Clock::now() - start);
    if (got != wire) throw std::runtime_error("transmit lost bytes");
    peer.Send(sim::kOk);
    WaitForObjects({&modem.FCommandModeEvent}, 5000);
    return s;
  }

  sim::PtyPeer peer;
  TModem modem;
};

struct RawSide {
  explicit RawSide(const std::filesystem::path& ports)
      : peer(ports, 61), fd(OpenTerminal(peer.DevicePath())) {}

  double Seconds(const std::string& wire, std::size_t piece) {
    const auto start = Clock::now();
    std::thread writer([&] { WriteAll(fd.Get(), wire, piece); });
    const std::size_t got = Drain(peer.MasterFd(), wire.size());
    writer.join();
    const double s = bench::Seconds(Clock::now() - start);
    if (got != wire.size()) throw std::runtime_error("raw write lost bytes");
    return s;
  }

  sim::PtyPeer peer;
  sim::UniqueFd fd;
};

}  // namespace

void Transmit(const std::filesystem::path& ports, int rounds) {
  LinkSide link(ports, 60, TModem().ChunksAhead());
  LinkSide inFlight(ports, 62, 0);
  RawSide raw(ports);
  const std::string random = RandomData();
  const std::string dle(kMiB << 20, '\x10');
  for (const auto& [name, data] : {std::pair{"random", &random}, std::pair{"DLE", &dle}}) {
    const std::string wire = Stuffed(*data);
    // The link writes one chunk (kChunkSize data bytes, stuffed) at a time.
    const std::size_t chunk = Stuffed(data->substr(0, kChunkSize)).size() - 2;
    std::vector<double> linkMiBs, inFlightMiBs, rawMiBs, chunkMiBs, ratio, chunkRatio,
        inFlightRatio;
    for (int round = 0; round < rounds; ++round) {
      double l = 0, f = 0, r = 0, c = 0;
      if (round % 2 == 0) {
        l = link.Seconds(*data, wire.size());
        r = raw.Seconds(wire, 8192);
        c = raw.Seconds(wire, chunk);
        f = inFlight.Seconds(*data, wire.size());
      } else {
        f = inFlight.Seconds(*data, wire.size());
        c = raw.Seconds(wire, chunk);
        r = raw.Seconds(wire, 8192);
        l = link.Seconds(*data, wire.size());
      }
      linkMiBs.push_back(kMiB / l);
      inFlightMiBs.push_back(kMiB / f);
      rawMiBs.push_back(kMiB / r);
      chunkMiBs.push_back(kMiB / c);
      ratio.push_back(r / l);
      chunkRatio.push_back(c / l);
      inFlightRatio.push_back(r / f);
    }
    const std::string figure =
        "transmit " + std::to_string(kMiB) + " MiB " + name + " (MiB/s of data)";
    const double median = SpreadOf(linkMiBs).median;
    const std::string raw8k = "raw write of the stuffed bytes, 8 KiB a write: " +
                              std::to_string(SpreadOf(rawMiBs).median) + " MiB/s";
    Row(figure, median, "MiB/s", raw8k, Describe(SpreadOf(ratio)));
    Row(figure, median, "MiB/s",
        "raw write of the stuffed bytes, a chunk a write: " +
            std::to_string(SpreadOf(chunkMiBs).median) + " MiB/s",
        Describe(SpreadOf(chunkRatio)));
    Row(figure + ", one chunk in flight", SpreadOf(inFlightMiBs).median, "MiB/s", raw8k,
        Describe(SpreadOf(inFlightRatio)));
  }
}

void ProfileTransmits(const std::filesystem::path& ports, bool library, int count) {
  const std::string data = RandomData();
  const std::string wire = Stuffed(data);
  if (library) {
    LinkSide link(ports, 60, TModem().ChunksAhead());
    for (int i = 0; i < count; ++i) link.Seconds(data, wire.size());
  } else {
    RawSide raw(ports);
    for (int i = 0; i < count; ++i) raw.Seconds(wire, 8192);
  }
}

}  // namespace zqv::bench
