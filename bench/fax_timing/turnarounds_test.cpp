#include "bench/fax_timing/turnarounds.h"

#include <gtest/gtest.h>

namespace zqv::bench {
namespace {

using std::chrono::milliseconds;

struct Wire {
  std::vector<WireChunk> chunks;
  std::chrono::steady_clock::time_point start{};
  Wire& Modem(int ms, std::string bytes) {
    chunks.push_back({true, start + milliseconds(ms), std::move(bytes)});
    return *this;
  }
  Wire& Terminal(int ms, std::string bytes) {
    chunks.push_back({false, start + milliseconds(ms), std::move(bytes)});
    return *this;
  }
};

TEST(FaxTurnarounds, CountOnlyTheWaitsOfTheModemOnTheTerminal) {
  Wire w;
  w.Terminal(0, "AT+FRH=3\r")
      .Modem(1, "\r\nCONNECT\r\n")  // the modem goes on with the frame: no wait
      .Modem(300, "\xff\x13\x80\x10\x03")
      .Modem(301, "\r\nO")  // a result code in two reads
      .Modem(302, "K\r\n")
      .Terminal(306, "AT+FTH=3\r")
      .Modem(310, "\r\nCONNECT\r\n")
      .Modem(311, "\x11")  // flow control is no answer
      .Terminal(313, "\xff\x03")
      .Modem(400, "\r\nOK\r\n\r\nCONNECT\r\n")  // only the last code counts
      .Terminal(401, "x")
      .Terminal(402, "y")  // the wait ended with the first byte
      .Modem(500, "\r\nCONNECT\r\n")
      .Modem(600, "page data")  // the modem went on: what the terminal sends now is no answer
      .Terminal(700, "z");
  const auto found = FindTurnarounds(w.chunks);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].result, "OK");
  EXPECT_EQ(found[0].next, "AT+FTH=3<0d>");
  EXPECT_DOUBLE_EQ(found[0].ms, 4);
  EXPECT_EQ(found[1].result, "CONNECT");
  EXPECT_EQ(found[1].next, "<ff><03>");
  EXPECT_DOUBLE_EQ(found[1].ms, 3);
  EXPECT_EQ(found[2].result, "CONNECT");
  EXPECT_DOUBLE_EQ(found[2].ms, 1);
}

TEST(FaxTurnarounds, ABadFrameIsCountedAndIsAWaitToo) {
  Wire w;
  w.Modem(0, "\r\n+FCERROR\r\n").Terminal(2, "AT+FRH=3\r").Modem(3, "\r\nNO CARRIER\r\n");
  const auto found = FindTurnarounds(w.chunks);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].result, "+FCERROR");
  EXPECT_EQ(CountFcErrors(w.chunks), 1);
}

}  // namespace
}  // namespace zqv::bench
