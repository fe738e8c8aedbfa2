#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "zqv/os/staged_file.h"
#include "zqv/protocol/voice_codec_kind.h"

namespace zqv {

// Writes what a record received, in the codec the modem sent, to `file` as a GSM 6.10 WAV
// file: the one kind of WAV that both PlayFiles and common players read. GSM voice data keeps
// its frames as they came; another codec is coded to GSM. The file appears whole or not at all
// (TStagedFile); returns the name it took. EWriteError when it fails.
std::string WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                            VoiceCodecKind kind, TFileExisting how = TFileExisting::Refuse);

}  // namespace zqv
