#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "zqv/protocol/voice_codec_kind.h"

namespace zqv {

// Writes what a record received, in the codec the modem sent, to `file` as a GSM 6.10 WAV
// file: the one kind of WAV that both PlayFiles and common players read. GSM voice data keeps
// its frames as they came; another codec is coded to GSM. The write is atomic
// (WriteFileAtomically); EWriteError when it fails.
void WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                     VoiceCodecKind kind);

}  // namespace zqv
