// Voice file conversion on arbitrary bytes: it must never crash or hang, and what it returns
// must be one of the three outcomes the conversion knows.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/require.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_block.h"

namespace {

using zqv::fuzz::Require;

bool BeginsWithMarker(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == bytes[1] &&
         (bytes[0] == 0xFE || bytes[0] == 0xA5 || bytes[0] == 0xB6);
}

bool IsVoiceData(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() % zqv::VoiceFrameSize != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += zqv::VoiceFrameSize) {
    const std::uint8_t* frame = bytes.data() + at;
    if (frame[0] != 0xFE || frame[1] != 0xFE || frame[35] != 0x00 || frame[36] != 0xA5 ||
        frame[37] != 0xA5) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  zqv::TMemoryStream stream;
  stream.Write(data, size);
  const std::int32_t result = zqv::PrepareVoiceFile(stream);
  const std::vector<std::uint8_t>& output = stream.Bytes();

  Require(result == 0 || result == 1);
  if (result == 1) {
    // A failed step leaves the file as it was loaded.
    Require(output == input);
  } else {
    Require(stream.Position() == 0);
    // Voice data, or a marker-led piece of the input passed on unchanged.
    const bool passed =
        BeginsWithMarker(output) &&
        std::search(input.begin(), input.end(), output.begin(), output.end()) != input.end();
    Require(output.empty() || IsVoiceData(output) || passed);
    const bool riff = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
    if (!riff && !BeginsWithMarker(input)) {
      Require(output.size() == size / zqv::GsmFrameSize * zqv::VoiceFrameSize);
    }
  }

  // The table-driven repack agrees with the per-bit loop.
  if (size >= zqv::Wav49BlockSize) {
    std::array<std::uint8_t, zqv::Wav49PairSize> fast{};
    std::array<std::uint8_t, zqv::Wav49PairSize> bitwise{};
    zqv::RepackWav49Block(data, fast.data());
    zqv::RepackWav49BlockBitwise(data, bitwise.data());
    Require(fast == bitwise);
  }
  return 0;
}
