// DLE codes a modem sends during a call, as the worker takes them: the first byte picks the
// command set, the rest are codes, taken by the host at every 0xFF. Whatever comes, the store
// keeps at most its bound, keeps only keys in the ITU set and no control byte in either, keeps
// the first codes since the last take in order, and finds a piece exactly where a plain search
// of what it kept would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "zqv/worker/code_meaning.h"
#include "zqv/worker/digit_store.h"

namespace {

using zqv::fuzz::Require;

constexpr std::string_view kKeys = "0123456789*#ABCD";

// A piece that ends past the first `from` codes, found by looking at every place.
bool PlainHoldsFrom(const std::string& kept, std::string_view piece, std::size_t from) {
  if (piece.empty() || piece.size() > kept.size()) return false;
  for (std::size_t at = 0; at + piece.size() <= kept.size(); ++at) {
    if (at + piece.size() > from && kept.compare(at, piece.size(), piece) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keysOnly = (data[0] & 1) != 0;
  zqv::DigitStore store;
  std::string expected;  // what the store must hold: the first keys since the last take
  std::string_view codes(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char code = codes[i];
    if (static_cast<std::uint8_t>(code) == 0xFF) {
      Require(store.Take() == expected);
      Require(store.Size() == 0 && !store.Last());
      expected.clear();
      continue;
    }
    const zqv::CodeMeaning meaning =
        keysOnly ? zqv::MeaningOfItuCode(code) : zqv::MeaningOfHashCode(code);
    Require(meaning.ignored == (static_cast<std::uint8_t>(code) <= 31));
    if (meaning.ignored) {
      Require(!meaning.key && !meaning.endsTransfer && !meaning.farEndHungUp);
      continue;
    }
    if (keysOnly) {
      Require(meaning.key == (kKeys.find(code) != std::string_view::npos));
      // A code that ends the data phase ends the record's slice as well.
      Require(!meaning.endsTransfer || meaning.endsRecordSlice);
      // A key is never a tone report.
      Require(!meaning.key || (!meaning.faxCalling && !meaning.farEndHungUp));
    } else {
      Require(meaning.key);
      Require(meaning.endsTransfer == (code == 'b'));
    }
    if (!meaning.key) continue;
    const std::size_t before = store.Size();
    const bool kept = store.Append(code);
    Require(kept == (before < zqv::DigitStore::kMaxDigits));
    if (kept) expected.push_back(code);
    Require(store.Last() == code);
    Require(store.Size() == expected.size() && store.Size() <= zqv::DigitStore::kMaxDigits);
    Require(store.Full() == (expected.size() == zqv::DigitStore::kMaxDigits));
    // The last few codes, as the end-of-input check looks for them.
    const std::size_t length = 1 + static_cast<std::size_t>(static_cast<std::uint8_t>(code)) % 3;
    const std::size_t from = std::min(before, expected.size());
    const std::string piece = expected.substr(expected.size() - std::min(length, expected.size()));
    Require(store.HoldsFrom(piece, from) == PlainHoldsFrom(expected, piece, from));
    Require(store.HoldsFrom("#", from) == PlainHoldsFrom(expected, "#", from));
  }
  Require(store.Copy() == expected);
  return 0;
}
