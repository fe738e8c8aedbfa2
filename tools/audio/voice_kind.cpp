#include "tools/audio/voice_kind.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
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

// Whether libsndfile reads the file as audio with at least one sample; its reason if not.
std::optional<std::string> NotAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::string(sf_strerror(nullptr));
  sf_close(file);
  if (info.frames <= 0 || info.channels < 1 || info.samplerate < 1) return "it holds no audio";
  return std::nullopt;
}

}  // namespace

VoiceFileKind ClassifyVoiceFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {VoiceKind::Unusable, "cannot be opened: " + ec.message()};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {VoiceKind::Unusable, std::string("cannot be opened: ") + std::strerror(errno)};
  // Raw frames are read whole to check every frame; of anything else the header is enough.
  const bool maybeFrames = size > 0 && size % kGsmFrameSize == 0;
  std::vector<std::uint8_t> bytes(maybeFrames ? size
                                              : std::min<std::uintmax_t>(size, kHeaderBytes));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
    return {VoiceKind::Unusable, "it cannot be read whole"};
  }

  if (bytes.size() >= 2 && IsMarkerPair(bytes[0], bytes[1])) return {VoiceKind::ModemData, {}};
  const bool riff = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
  if (const auto format = ReadWavFormat(bytes);
      format && format->tag == WavFormatGsm610 && format->channels == 1 && format->rate == 8000) {
    return {VoiceKind::GsmWav, {}};
  }
  if (!riff && AllGsmFrames(bytes)) return {VoiceKind::GsmFrames, {}};
  if (const auto reason = NotAudio(path)) {
    return {VoiceKind::Unusable,
            "it is neither voice data (a GSM 6.10 WAV, raw GSM 06.10 frames, modem voice data) "
            "nor audio that libsndfile reads (" +
                *reason + ")"};
  }
  return {VoiceKind::Audio, {}};
}

}  // namespace zqv::audio
