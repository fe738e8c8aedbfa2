#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zqv/os/staged_file.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/voicefile/gsm_voice_data.h"
#include "zqv/voicefile/gsm_wav.h"
#include "zqv/voicefile/voice_codec.h"

namespace zqv {

// What a record receives, written as it comes to a GSM 6.10 WAV file: the one kind of WAV
// that both PlayFiles and common players read. GSM voice data keeps its frames as they came;
// another codec is coded to GSM. The file is staged (TStagedFile) and appears only once
// published; EWriteError when a write fails. 8-bit linear voice is read as the coding its
// first bytes show (TRecordFile::kLinear8Look of them), whichever of the two `kind` names.
class TRecordFile {
 public:
  // The most block bytes a GSM WAV holds: its RIFF sizes are 32-bit, and the data is a whole
  // number of block pairs.
  static constexpr std::uint64_t kWavDataLimit =
      (0xFFFFFFFFull - (kGsmWavHeaderSize - 8)) / (2 * Wav49BlockSize) * (2 * Wav49BlockSize);

  // Bytes of 8-bit linear voice looked at before they are read (a quarter of a second).
  static constexpr std::size_t kLinear8Look = 2000;

  // order: of IMA ADPCM bytes. dataLimit: the most block bytes kept (kWavDataLimit, less in
  // tests).
  TRecordFile(const std::string& file, VoiceCodecKind kind,
              NibbleOrder order = NibbleOrder::LowFirst, std::uint64_t dataLimit = kWavDataLimit);

  // Codes and writes what came. False once the file is full: it then takes nothing more, and
  // still ends as a valid file.
  bool Add(std::span<const std::uint8_t> received);
  bool Full() const { return full_; }
  // Ends the sound, sets the sizes and publishes the file (TStagedFile::Publish).
  std::string Publish(TFileExisting how);

 private:
  void Write(std::vector<std::uint8_t>& blocks);
  // What came, as blocks of the file.
  void Code(std::span<const std::uint8_t> received, std::vector<std::uint8_t>& blocks);
  // Writes blocks up to the limit; false once full.
  bool Keep(std::vector<std::uint8_t>& blocks);
  // Settles the 8-bit coding on what is held and codes it.
  void SettleLinear8(std::vector<std::uint8_t>& blocks);

  TStagedFile staged_;
  std::optional<VoiceDecoder> decoder_;
  VoiceCodecKind kind_;
  // 8-bit linear voice held until its coding is known.
  std::optional<std::vector<std::uint8_t>> linear8Held_;
  std::optional<GsmVoiceDataEncoder> encoder_;
  TGsmWavBlocks blocks_;
  std::uint64_t dataLimit_;
  std::uint64_t dataBytes_ = 0;
  bool full_ = false;
};

// Writes what a record received as a whole to `file` through a TRecordFile; returns the name
// it took.
std::string WriteRecordFile(const std::string& file, std::span<const std::uint8_t> received,
                            VoiceCodecKind kind, TFileExisting how = TFileExisting::Refuse,
                            NibbleOrder order = NibbleOrder::LowFirst);

}  // namespace zqv
