#include "modemsim/voice/codecs.h"

#include <algorithm>

namespace zqv::sim {

const std::vector<CodecInfo>& AllCodecs() {
  // Numbers and names as modem manuals list them; makers differ, so a terminal has to go by
  // the name and the bits. GSM is the seed's 38-byte frame, one per 20 ms.
  static const std::vector<CodecInfo> codecs = {
      {Codec::Linear8u, "linear8u", 1, "UNSIGNED PCM", 8, 160},
      {Codec::Linear8s, "linear8s", 128, "8-BIT LINEAR", 8, 160},
      {Codec::Ulaw, "ulaw", 130, "ULAW", 8, 160},
      {Codec::Alaw, "alaw", 131, "ALAW", 8, 160},
      {Codec::Ima, "ima", 132, "IMA ADPCM", 4, 80},
      {Codec::Linear16, "linear16", 133, "LINEAR", 16, 320},
      {Codec::Gsm, "gsm", 134, "GSM 06.10", 2, 38},
  };
  return codecs;
}

const CodecInfo& InfoOf(Codec codec) {
  const auto& all = AllCodecs();
  return *std::find_if(all.begin(), all.end(),
                       [codec](const CodecInfo& i) { return i.codec == codec; });
}

std::optional<Codec> CodecFromKey(std::string_view key) {
  for (const CodecInfo& info : AllCodecs()) {
    if (key == info.key) return info.codec;
  }
  return std::nullopt;
}

std::optional<Codec> CodecFromNumber(int number) {
  for (const CodecInfo& info : AllCodecs()) {
    if (number == info.number) return info.codec;
  }
  return std::nullopt;
}

std::vector<std::string> CodecListing(const std::vector<Codec>& offered) {
  std::vector<std::string> lines;
  for (const CodecInfo& info : AllCodecs()) {
    if (std::find(offered.begin(), offered.end(), info.codec) == offered.end()) continue;
    lines.push_back(std::to_string(info.number) + ",\"" + info.label + "\"," +
                    std::to_string(info.bits) + ",0,(8000),(0),(0)");
  }
  return lines;
}

}  // namespace zqv::sim
