#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::sim {

// The voice codecs a V.253 modem may offer, all at 8000 samples a second.
enum class Codec { Gsm, Ima, Ulaw, Alaw, Linear16, Linear8s, Linear8u };

// Which half of an IMA ADPCM byte holds the earlier of its two samples. V.253 modems (and IMA in
// WAV files) put it in the low nibble.
enum class ImaOrder { LowFirst, HighFirst };

struct CodecInfo {
  Codec codec;
  const char* key;          // as the --codecs flag names it
  int number;               // the compression method number of the listing and of AT+VSM=n
  const char* label;        // its quoted name in the listing
  int bits;                 // bits per sample as listed
  std::size_t periodBytes;  // voice bytes the line carries in 20 ms
};

const CodecInfo& InfoOf(Codec codec);
const std::vector<CodecInfo>& AllCodecs();  // in the order of their numbers
std::optional<Codec> CodecFromKey(std::string_view key);
std::optional<Codec> CodecFromNumber(int number);

// The lines of an AT+VSM=? answer for the offered codecs, in number order, without framing.
std::vector<std::string> CodecListing(const std::vector<Codec>& offered);

}  // namespace zqv::sim
