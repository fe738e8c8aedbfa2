#include "tools/audio/voice_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "tools/audio/wav_format.h"

namespace zqv::audio {
namespace {

constexpr std::size_t kGsmFrameSize = 33;
// A WAV file's "fmt " chunk stands before its audio, well within this.
constexpr std::size_t kHeaderBytes = 64 * 1024;

bool IsMarkerPair(std::uint8_t a, std::uint8_t b) {
  return a == b && (a == 0xFE || a == 0xA5 || a == 0xB6);
}

bool AllGsmFrames(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() % kGsmFrameSize != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += kGsmFrameSize) {
    if ((bytes[at] >> 4) != 0xD) return false;
  }
  return true;
}

}  // namespace

std::optional<VoiceKind> ClassifyVoiceBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && IsMarkerPair(bytes[0], bytes[1])) {
    return VoiceKind::ModemData;
  }
  const bool riff = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
  if (const auto format = ReadWavFormat(bytes);
      format && format->tag == WavFormatGsm610 && format->channels == 1 && format->rate == 8000) {
    return VoiceKind::GsmWav;
  }
  if (!riff && AllGsmFrames(bytes)) return VoiceKind::GsmFrames;
  return std::nullopt;
}

std::optional<VoiceFileKind> ClassifyVoiceData(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return VoiceFileKind{VoiceKind::Unusable, "cannot be opened: " + ec.message()};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return VoiceFileKind{VoiceKind::Unusable,
                         std::string("cannot be opened: ") + std::strerror(errno)};
  }
  // Raw frames are read whole to check every frame; of anything else the header is enough.
  const bool maybeFrames = size > 0 && size % kGsmFrameSize == 0;
  std::vector<std::uint8_t> bytes(maybeFrames ? size
                                              : std::min<std::uintmax_t>(size, kHeaderBytes));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
    return VoiceFileKind{VoiceKind::Unusable, "it cannot be read whole"};
  }

  if (const auto kind = ClassifyVoiceBytes(bytes)) return VoiceFileKind{*kind, {}};
  return std::nullopt;
}

}  // namespace zqv::audio
