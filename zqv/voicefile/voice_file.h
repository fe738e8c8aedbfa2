#pragma once

#include <cstddef>
#include <cstdint>

#include "zqv/base/memory_stream.h"
#include "zqv/voicefile/wav49_bit_map.h"

namespace zqv {

// Stage bits of ConvertVoiceData.
inline constexpr std::uint32_t StageRepackWav49 = 0x20;
inline constexpr std::uint32_t StageFrameVoiceData = 0x40;

// Size of one voice data frame: 0xFE 0xFE, a 33-byte GSM frame, 0x00, 0xA5 0xA5.
inline constexpr std::size_t VoiceFrameSize = 38;

// Turns a loaded voice file, in place, into the modem's voice data. Returns 0 on success with
// the position at 0, or 1 when a step failed; the stream then holds what it held before that
// step. Never throws.
std::int32_t PrepareVoiceFile(TMemoryStream& stream);

// The stages. Each reads from the stream's position and leaves only its output in the stream.

// Keeps only the bytes of the "data" chunk of a RIFF file; other content stays as it is.
// EReadError when the chunk runs past the end of the stream (the stream is then unchanged).
void ExtractRiffData(TMemoryStream& stream);
// Runs RepackWav49 (StageRepackWav49) and then FrameVoiceData (StageFrameVoiceData).
void ConvertVoiceData(TMemoryStream& stream, std::uint32_t stages);
// 65-byte WAV49 blocks to pairs of 33-byte RFC 3551 frames; a short last piece is dropped.
void RepackWav49(TMemoryStream& stream);
// 33-byte frames to 38-byte voice data frames; a short last piece is dropped.
void FrameVoiceData(TMemoryStream& stream);

}  // namespace zqv
