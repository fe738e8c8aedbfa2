#include <algorithm>

#include "zqv/voicefile/stage_output.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/voicefile/wav49_block.h"

namespace zqv {

void RepackWav49(TMemoryStream& stream) {
  // Whole blocks from the position on, taken in place; a short last piece is left out.
  const std::size_t start = std::min(stream.Position(), stream.Size());
  const std::size_t blocks = (stream.Size() - start) / Wav49BlockSize;
  TMemoryStream output;
  output.SetSize(blocks * Wav49PairSize);
  const std::uint8_t* block = stream.Data() + start;
  std::uint8_t* frames = output.Data();
  for (std::size_t n = 0; n < blocks; ++n) {
    RepackWav49Block(block, frames);
    block += Wav49BlockSize;
    frames += Wav49PairSize;
  }
  ReplaceContent(stream, std::move(output));
}

}  // namespace zqv
