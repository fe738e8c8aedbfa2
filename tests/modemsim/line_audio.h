#pragma once

// Voice as a terminal would code it for each codec, written out here (linear forms) or taken
// from spandsp and libgsm directly, never from the modem's own coder.

#include <gsm.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/ima_adpcm.h>
// clang-format on

#include "modemsim/voice/codecs.h"
#include "tests/support/signal_to_noise.h"

namespace zqv::sim::testing {

inline std::vector<std::int16_t> ToneSamples(std::size_t n, double hz = 440, double level = 8000) {
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::int16_t>(level * std::sin(2 * M_PI * hz * double(i) / 8000.0));
  return out;
}

using testing_support::SnrDb;

struct ImaFree {
  void operator()(ima_adpcm_state_t* s) const { ima_adpcm_free(s); }
};
using ImaState = std::unique_ptr<ima_adpcm_state_t, ImaFree>;
// The line carries the earlier sample in the low nibble; spandsp's DVI4 in the high one.
inline void SwapImaNibbles(std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>((bytes[i] << 4) | (bytes[i] >> 4));
}
inline ImaState NewIma() {
  return ImaState(ima_adpcm_init(nullptr, IMA_ADPCM_DVI4, INT_MAX));
}

struct GsmFreeState {
  void operator()(gsm_state* g) const { gsm_destroy(g); }
};

inline std::string EncodeFor(Codec codec, const std::vector<std::int16_t>& pcm) {
  std::string out;
  switch (codec) {
    case Codec::Linear8u:
      for (const auto s : pcm) out += static_cast<char>((s >> 8) + 128);
      break;
    case Codec::Linear8s:
      for (const auto s : pcm) out += static_cast<char>(s >> 8);
      break;
    case Codec::Linear16:
      for (const auto s : pcm) {
        out += static_cast<char>(s & 0xff);
        out += static_cast<char>((s >> 8) & 0xff);
      }
      break;
    case Codec::Ulaw:
      for (const auto s : pcm) out += static_cast<char>(linear_to_ulaw(s));
      break;
    case Codec::Alaw:
      for (const auto s : pcm) out += static_cast<char>(linear_to_alaw(s));
      break;
    case Codec::Ima: {
      out.resize(pcm.size() / 2);
      ima_adpcm_encode(NewIma().get(), reinterpret_cast<std::uint8_t*>(out.data()), pcm.data(),
                       static_cast<int>(pcm.size()));
      SwapImaNibbles(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
      break;
    }
    case Codec::Gsm: {
      std::unique_ptr<gsm_state, GsmFreeState> g(gsm_create());
      for (std::size_t at = 0; at + 160 <= pcm.size(); at += 160) {
        gsm_signal frame[160];
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                  pcm.begin() + static_cast<std::ptrdiff_t>(at + 160), frame);
        gsm_byte bytes[33];
        gsm_encode(g.get(), frame, bytes);
        out += "\xfe\xfe" + std::string(reinterpret_cast<char*>(bytes), 33) +
               std::string("\0\xa5\xa5", 3);
      }
      break;
    }
  }
  return out;
}

inline std::vector<std::int16_t> DecodeFrom(Codec codec, std::string_view bytes) {
  std::vector<std::int16_t> out;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  switch (codec) {
    case Codec::Linear8u:
      for (std::size_t i = 0; i < bytes.size(); ++i)
        out.push_back(static_cast<std::int16_t>((b[i] - 128) * 256));
      break;
    case Codec::Linear8s:
      for (std::size_t i = 0; i < bytes.size(); ++i)
        out.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(b[i]) * 256));
      break;
    case Codec::Linear16:
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
      break;
    case Codec::Ulaw:
      for (std::size_t i = 0; i < bytes.size(); ++i) out.push_back(ulaw_to_linear(b[i]));
      break;
    case Codec::Alaw:
      for (std::size_t i = 0; i < bytes.size(); ++i) out.push_back(alaw_to_linear(b[i]));
      break;
    case Codec::Ima: {
      std::vector<std::uint8_t> codes(b, b + bytes.size());
      SwapImaNibbles(codes.data(), codes.size());
      out.resize(2 * bytes.size());
      out.resize(static_cast<std::size_t>(ima_adpcm_decode(NewIma().get(), out.data(), codes.data(),
                                                           static_cast<int>(codes.size()))));
      break;
    }
    case Codec::Gsm: {
      std::unique_ptr<gsm_state, GsmFreeState> g(gsm_create());
      for (std::size_t at = 0; at + 38 <= bytes.size(); at += 38) {
        gsm_byte frame[33];
        std::copy(b + at + 2, b + at + 35, frame);
        gsm_signal pcm[160];
        if (gsm_decode(g.get(), frame, pcm) == 0) out.insert(out.end(), pcm, pcm + 160);
      }
      break;
    }
  }
  return out;
}

// Data from the modem without its DLE coding; the codes it carried go to `codes`.
inline std::string Unstuff(std::string_view bytes, std::string* codes = nullptr) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 16 || i + 1 == bytes.size()) {
      out += bytes[i];
      continue;
    }
    const char next = bytes[++i];
    if (next == 16) {
      out += next;
    } else if (next == 26) {
      out += std::string(2, '\x10');
    } else if (codes) {
      *codes += next;
    }
  }
  return out;
}

}  // namespace zqv::sim::testing
