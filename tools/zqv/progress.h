#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zqv::cli {

// "play  0:03.2 / 0:07.6  [#####.......]": time elapsed in a transfer against its expected length.
std::string ProgressLine(const std::string& label, std::chrono::milliseconds elapsed,
                         std::chrono::milliseconds expected);

// Expected lengths of what goes to the modem.
inline constexpr std::int64_t kVoiceFrameBytes = 38;  // one frame of voice data ...
inline constexpr std::int64_t kVoiceFrameMs = 20;     // ... lasts this long on the line
inline constexpr std::int64_t kFaxBytesPerSecond = 9600 / 8;

inline std::chrono::milliseconds VoiceLength(std::int64_t voiceBytes) {
  return std::chrono::milliseconds(voiceBytes / kVoiceFrameBytes * kVoiceFrameMs);
}
inline std::chrono::milliseconds FaxLength(std::int64_t pageBytes) {
  return std::chrono::milliseconds(pageBytes * 1000 / kFaxBytesPerSecond);
}

}  // namespace zqv::cli
