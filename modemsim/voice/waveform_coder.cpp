#include "modemsim/voice/waveform_coder.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

// spandsp's headers need the fixed-width types and <cmath> before them, and telephony.h first.
// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/ima_adpcm.h>
// clang-format on

namespace zqv::sim {

struct WaveformCoder::Ima {
  struct Free {
    void operator()(ima_adpcm_state_t* s) const { ima_adpcm_free(s); }
  };
  // A chunk longer than any call: a plain stream without block headers.
  Ima() : state(ima_adpcm_init(nullptr, IMA_ADPCM_DVI4, INT_MAX)) {
    if (!state) throw std::bad_alloc();
  }
  std::unique_ptr<ima_adpcm_state_t, Free> state;
};

namespace {

// spandsp's headerless IMA puts the earlier sample in the high nibble.
void SwapNibbles(std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>((bytes[i] << 4) | (bytes[i] >> 4));
}

}  // namespace

WaveformCoder::WaveformCoder(Codec codec, ImaOrder imaOrder) : codec_(codec), imaOrder_(imaOrder) {
  if (codec == Codec::Gsm) throw std::invalid_argument("GSM is framed, not a waveform codec");
  if (codec == Codec::Ima) ima_ = std::make_unique<Ima>();
}

WaveformCoder::~WaveformCoder() = default;

std::vector<std::int16_t> WaveformCoder::Decode(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::vector<std::int16_t> out;
  switch (codec_) {
    case Codec::Ima: {
      std::vector<std::uint8_t> codes(data, data + n);
      if (imaOrder_ == ImaOrder::LowFirst) SwapNibbles(codes.data(), n);
      out.resize(2 * n);
      const int got =
          ima_adpcm_decode(ima_->state.get(), out.data(), codes.data(), static_cast<int>(n));
      out.resize(static_cast<std::size_t>(got));
      break;
    }
    case Codec::Ulaw:
      for (std::size_t i = 0; i < n; ++i) out.push_back(ulaw_to_linear(data[i]));
      break;
    case Codec::Alaw:
      for (std::size_t i = 0; i < n; ++i) out.push_back(alaw_to_linear(data[i]));
      break;
    case Codec::Linear16:
      for (std::size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<std::int16_t>(data[i] | (data[i + 1] << 8)));
      break;
    case Codec::Linear8s:
      for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(data[i]) * 256));
      break;
    case Codec::Linear8u:
      for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::int16_t>((data[i] - 128) * 256));
      break;
    case Codec::Gsm:
      break;
  }
  return out;
}

std::string WaveformCoder::Encode(std::span<const std::int16_t> samples) {
  std::string out;
  switch (codec_) {
    case Codec::Ima: {
      out.resize(samples.size() / 2 + 1);
      auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
      const int got = ima_adpcm_encode(ima_->state.get(), bytes, samples.data(),
                                       static_cast<int>(samples.size()));
      out.resize(static_cast<std::size_t>(got));
      if (imaOrder_ == ImaOrder::LowFirst) SwapNibbles(bytes, out.size());
      break;
    }
    case Codec::Ulaw:
      for (const std::int16_t s : samples) out += static_cast<char>(linear_to_ulaw(s));
      break;
    case Codec::Alaw:
      for (const std::int16_t s : samples) out += static_cast<char>(linear_to_alaw(s));
      break;
    case Codec::Linear16:
      for (const std::int16_t s : samples) {
        out += static_cast<char>(s & 0xff);
        out += static_cast<char>((s >> 8) & 0xff);
      }
      break;
    case Codec::Linear8s:
      for (const std::int16_t s : samples) out += static_cast<char>(s >> 8);
      break;
    case Codec::Linear8u:
      for (const std::int16_t s : samples) out += static_cast<char>((s >> 8) + 128);
      break;
    case Codec::Gsm:
      break;
  }
  return out;
}

}  // namespace zqv::sim
