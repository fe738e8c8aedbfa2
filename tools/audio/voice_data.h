#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqv::audio {

// What a file is to a play. Voice data goes to the component as it is; audio is converted to a
// GSM 6.10 WAV first; anything else is refused. Tested in this order:
//  - ModemData: begins with FE FE, A5 A5 or B6 B6 (the component passes it on unchanged);
//  - GsmWav: a RIFF WAVE file whose "fmt " chunk is GSM 6.10 (tag 0x31), mono, 8000 Hz;
//  - GsmFrames: no RIFF header, a whole number (at least one) of 33-byte frames that each
//    begin with the GSM signature nibble 0xD;
//  - Audio: a file libsndfile opens, with at least one sample;
//  - Unusable: none of these (and every file that cannot be read).
enum class VoiceKind { ModemData, GsmWav, GsmFrames, Audio, Unusable };

struct VoiceFileKind {
  VoiceKind kind = VoiceKind::Unusable;
  std::string reason;  // for Unusable: why, in words for the user
};

// The first three tests, from the file's bytes alone (no library): ModemData, GsmWav or
// GsmFrames; Unusable with its reason for a file that cannot be read; nothing for a readable
// file that is none of the voice data kinds.
std::optional<VoiceFileKind> ClassifyVoiceData(const std::string& path);

// The same three tests on bytes already read: the whole file, or at least its first 64 KiB
// when its size is not a whole number of GSM frames. Nothing for none of the kinds.
std::optional<VoiceKind> ClassifyVoiceBytes(const std::vector<std::uint8_t>& bytes);

// True for the kinds the component plays as they are.
inline bool IsVoiceData(VoiceKind kind) {
  return kind == VoiceKind::ModemData || kind == VoiceKind::GsmWav || kind == VoiceKind::GsmFrames;
}

}  // namespace zqv::audio
