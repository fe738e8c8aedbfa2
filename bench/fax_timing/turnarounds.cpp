#include "bench/fax_timing/turnarounds.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

namespace zqv::bench {
namespace {

constexpr std::array<std::string_view, 5> kFinal = {"OK", "CONNECT", "NO CARRIER", "ERROR",
                                                    "+FCERROR"};

// Flow control the modem sends in band says nothing about a wait.
bool OnlyFlowControl(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0x11 || c == 0x13; });
}

// The final result code that ends `text` (a line of its own, CR LF after it), if any.
std::optional<std::string> EndingResult(std::string_view text) {
  for (const std::string_view code : kFinal) {
    const std::string line = "\r\n" + std::string(code) + "\r\n";
    if (text.ends_with(line)) return std::string(code);
  }
  return std::nullopt;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 12)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02x>", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::vector<Turnaround> FindTurnarounds(const std::vector<WireChunk>& chunks) {
  std::vector<Turnaround> found;
  std::string tail;  // the modem's latest bytes, enough to hold a result code split in reads
  std::optional<Turnaround> open;
  std::chrono::steady_clock::time_point since;
  for (const WireChunk& chunk : chunks) {
    if (chunk.fromModem) {
      if (OnlyFlowControl(chunk.bytes)) continue;
      tail = (tail + chunk.bytes);
      if (tail.size() > 32) tail.erase(0, tail.size() - 32);
      open.reset();
      if (auto code = EndingResult(tail)) {
        open = Turnaround{*code, {}, 0};
        since = chunk.at;
      }
      continue;
    }
    if (open) {
      open->next = Printable(chunk.bytes);
      open->ms = std::chrono::duration<double, std::milli>(chunk.at - since).count();
      found.push_back(*open);
      open.reset();
    }
  }
  return found;
}

int CountFcErrors(const std::vector<WireChunk>& chunks) {
  std::string modem;
  for (const WireChunk& chunk : chunks)
    if (chunk.fromModem) modem += chunk.bytes;
  int count = 0;
  for (auto at = modem.find("+FCERROR"); at != std::string::npos;
       at = modem.find("+FCERROR", at + 1))
    ++count;
  return count;
}

}  // namespace zqv::bench
