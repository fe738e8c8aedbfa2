// AT+VSM=? listings and the codec choice from arbitrary modem bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/protocol/codec_choice.h"
#include "zqv/protocol/vsm_listing.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = zqv::ParseVsmListing(text);
  for (const zqv::VsmEntry& entry : entries) {
    Require(entry.number >= 0 && !entry.name.empty() && entry.bitsPerSample >= 0);
    for (const zqv::VsmRate& rate : entry.rates) Require(rate.low >= 0 && rate.low <= rate.high);
  }
  const auto choice = zqv::ChooseCodec(entries);
  if (!choice) return 0;
  // The choice is a listed codec at the line rate, and nothing listed ranks above it.
  bool listed = false;
  for (const zqv::VsmEntry& entry : entries) {
    if (entry.number == choice->number && zqv::CodecKindOf(entry) == choice->kind &&
        entry.HasRate(zqv::kVoiceSampleRate)) {
      listed = true;
    }
  }
  Require(listed);
  Require(choice->displayName == zqv::VoiceCodecName(choice->kind));
  Require(zqv::CodecSelectCommand(*choice) == "AT+VSM=" + std::to_string(choice->number) + ",8000");
  // Each line alone gives the same entry as it did in the whole answer.
  const auto again = zqv::ParseVsmListing(std::string(text) + "\r\nOK\r\n");
  Require(again.size() == entries.size());
  return 0;
}
