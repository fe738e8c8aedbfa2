// A modem that floods DLE digit codes: the digits stay bounded and the request still ends as it
// would without the flood.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/worker_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

// Far more codes than the bound, sent in one go.
std::string Flood(std::size_t codes) {
  std::string bytes;
  for (std::size_t i = 0; i < codes; ++i) bytes += std::string("\x10") + char('0' + i % 10);
  return bytes;
}

class DigitFlood : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  static constexpr std::size_t kFlood = 20 * DigitStore::kMaxDigits;
};

TEST_F(DigitFlood, ADigitWaitEndsOnceTheStoreIsFull) {
  // More digits than the store keeps.
  worker.Post(worker_queue::UM_GETDTMF,
              {.timeout = 600000, .maxDigits = 1'000'000, .endOfInput = "#"});
  peer.Send(Flood(kFlood));
  ASSERT_TRUE(AwaitComplete()) << "the wait ended before its limit";
  EXPECT_FALSE(completion.result) << "fewer digits than asked for";
  const std::string digits = worker.TakeDigits();
  EXPECT_EQ(digits.size(), DigitStore::kMaxDigits);
  EXPECT_EQ(digits.substr(0, 10), "0123456789") << "the first ones are kept";
}

TEST_F(DigitFlood, ARecordStillEndsOnSilenceAfterAFlood) {
  worker.Post(worker_queue::UM_RECORD, {.timeout = 600000});
  EXPECT_EQ(NextCommand(), "AT#VRX\r");
  peer.Send("\r\nCONNECT\r\nvoice");
  peer.Send(Flood(kFlood) + "\x10s");
  EXPECT_EQ(peer.ReadExactly(3, 5s).value_or("<timeout>"), "AT\r") << "silence ends it";
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(worker.Digits().size(), DigitStore::kMaxDigits);
  EXPECT_EQ(modem.ReceivedData().substr(0, 5), "voice");
}

}  // namespace
}  // namespace zqv
