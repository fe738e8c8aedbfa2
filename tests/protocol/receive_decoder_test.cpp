#include "zqv/protocol/receive_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqv {
namespace {

struct FeedCase {
  const char* name;
  std::uint8_t mode;
  std::uint8_t pending;
  std::string bytes;
  std::vector<TReceiveDecoder::TFeed> steps;  // one per call until the bytes are used
  std::uint8_t ready = 0;                     // the byte a transmit waits for after CONNECT
};

// Each call stops right after a byte that raises signals, so the link can raise them in order.
TEST(ReceiveDecoder, FeedStopsAfterEachByteThatRaisesSignals) {
  const std::uint8_t okSignals = rsResponse | rsCommandModeSet;
  const FeedCase cases[] = {
      {"two results",
       kModeCommand,
       kModeCommand,
       "\r\nOK\r\n\r\nRING\r\n",
       {{6, okSignals}, {8, okSignals | rsRing}}},
      {"connect for a transmit",
       kModeCommand,
       kModeTransmit,
       "\r\nCONNECT\r\nxy",
       {{11, rsResponse | rsCommandModeReset | rsTransmit}, {2, 0}}},
      {"data then DLE ETX",
       kModeReceive,
       kModeReceive,
       "ab\x10\x03z",
       {{4, rsCode | rsCommandModeSet}, {1, 0}}},
      {"a code",
       kModeReceive,
       kModeReceive,
       "\x10"
       "d",
       {{2, rsCode}}},
      {"plain text", kModeCommand, kModeCommand, "ATZ\r", {{4, 0}}},
      // Not in the pattern table, but a final result all the same: the dial ends on it.
      {"no answer, armed for a transmit",
       kModeCommand,
       kModeTransmit,
       "\r\nNO ANSWER\r\nok",
       {{13, okSignals}, {2, 0}}},
      {"no answer inside a line", kModeCommand, kModeCommand, "NO ANSWERS\r\n", {{12, 0}}},
      // A class 2 modem takes the page once it has sent XON: only then does the data go out.
      {"connect, then the ready byte",
       kModeCommand,
       kModeTransmit,
       "\r\nCONNECT\r\nx\x11y\x11",
       {{11, rsResponse | rsCommandModeReset}, {2, rsTransmit}, {2, 0}},
       0x11},
      {"a result code before the ready byte",
       kModeCommand,
       kModeTransmit,
       "\r\nCONNECT\r\n\r\nOK\r\n\x11",
       {{11, rsResponse | rsCommandModeReset}, {6, okSignals}, {1, 0}},
       0x11},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReceiveDecoder decoder;
    decoder.FMode = c.mode;
    decoder.FPendingMode = c.pending;
    decoder.FTransmitReady = c.ready;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    std::size_t left = c.bytes.size();
    for (const TReceiveDecoder::TFeed& want : c.steps) {
      const TReceiveDecoder::TFeed got = decoder.Feed(bytes, left);
      EXPECT_EQ(got.Used, want.Used);
      EXPECT_EQ(got.Signals, want.Signals);
      bytes += got.Used;
      left -= got.Used;
    }
    EXPECT_EQ(left, 0u);
  }
}

TEST(ReceiveDecoder, DleCodingIsUndoneAcrossFeeds) {
  TReceiveDecoder decoder;
  decoder.FMode = kModeReceive;
  const std::string first =
      "a\x10\x10"
      "b\x10";
  const std::string second =
      "\x1a"
      "c\x10";
  const std::string third = "s";
  for (const std::string* part : {&first, &second, &third}) {
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(part->data()), part->size());
  }
  EXPECT_EQ(decoder.FReceived,
            "a\x10"
            "b\x10\x10"
            "c");
  EXPECT_EQ(decoder.FCodes, "s");
}

TEST(ResultMatcher, FindsOnlyACodeThatTheLastByteEnds) {
  const TResultMatcher matcher(std::string(ResultPatterns) + "\r\nOK\r\n");
  EXPECT_EQ(matcher.AtEnd(std::string(5000, 'x') + "\r\nBUSY\r\n"), rcBusy);
  EXPECT_EQ(matcher.AtEnd("\r\nOK\r\n "), rcNone);
  EXPECT_EQ(matcher.AtEnd("\r\nOK\r"), rcNone);
  EXPECT_EQ(matcher.AtEnd(""), rcNone);
}

TEST(StuffDle, DoublesEveryDleAndNothingElse) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},
               {"abc", "abc"},
               {"a\x10"
                "b",
                "a\x10\x10"
                "b"},
               {"\x10\x10", "\x10\x10\x10\x10"},
               {"\x10"
                "ab\x10",
                "\x10\x10"
                "ab\x10\x10"}};
  for (const auto& c : cases) {
    std::string out(2 * c.in.size(), '\0');
    const std::size_t n = StuffDle(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size(),
                                   reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_EQ(out.substr(0, n), c.out);
  }
}

// Runs between DLE bytes are copied whole; every length of run and of DLE group comes out as
// the byte-by-byte rule has it.
TEST(StuffDle, MatchesTheByteRuleOnMixedData) {
  std::string in;
  for (unsigned i = 0; in.size() < 20000; ++i) {
    in.append(i % 37, static_cast<char>('a' + i % 26));
    in.append(i % 5, '\x10');
  }
  std::string expected;
  for (char c : in) expected += c == '\x10' ? std::string(2, c) : std::string(1, c);
  std::string out(2 * in.size(), '\0');
  const std::size_t n = StuffDle(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                 reinterpret_cast<std::uint8_t*>(out.data()));
  EXPECT_EQ(out.substr(0, n), expected);
}

}  // namespace
}  // namespace zqv
