#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/missing_port_text.h"
#include "tests/support/worker_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivatePortsDir;
using testing_support::WorkerFixture;

// Every limit below is a minute or more on a real clock, so a request that ends within the
// completion limit here ended because the modem went, not at its limit.
constexpr auto kAtOnce = 2s;

class VanishedPort : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }

  // The modem on the line: the fixture's peer, then the one plugged in after each vanish.
  sim::PtyPeer& Line() { return fresh ? *fresh : peer; }
  std::string Next() { return Line().ReadUntil("\r", 5s).value_or("<timeout>"); }

  // A modem plugged in on the same port name, opened by an init.
  void Replug() {
    fresh.reset();
    fresh = std::make_unique<sim::PtyPeer>(PrivatePortsDir(), kCom);
    worker.Post(worker_queue::UM_INIT);
    ASSERT_EQ(Next(), "ATZ\r");
    fresh->Send("\r\nOK\r\n");
    ASSERT_TRUE(AwaitComplete());
    ASSERT_TRUE(completion.result) << "the init opens the port afresh";
    ASSERT_FALSE(modem.PortGone());
  }

  void Prepare(std::size_t bytes) {
    TMemoryStream stream;
    const std::string data(bytes, 'v');
    stream.Write(data.data(), data.size());
    worker.SetTransmitData(stream);
  }

  std::unique_ptr<sim::PtyPeer> fresh;
};

TEST_F(VanishedPort, TheRunningRequestEndsAtOnceAsAtItsLimit) {
  struct Case {
    const char* name;
    std::uint32_t request;
    // Takes the request up to the wait the modem vanishes in.
    std::function<void()> upToTheWait;
    bool result;
  };
  const Case cases[] = {
      {"dial", worker_queue::UM_DIAL, [&] { ASSERT_EQ(Next(), "ATD1\r"); }, false},
      {"digits", worker_queue::UM_GETDTMF,
       [&] {
         Line().Send(
             "\x10"
             "1");
         for (int i = 0; i < 200 && worker.Digits() != "1"; ++i) std::this_thread::sleep_for(10ms);
         ASSERT_EQ(worker.Digits(), "1");
       },
       false},
      {"fax dial", worker_queue::UM_FAXDIAL,
       [&] {
         ASSERT_EQ(Next(), "AT#CLS=2.0\r");
         Line().Send("\r\nOK\r\n");
         ASSERT_EQ(Next(), "AT+FCC=1,3,0,2,0\r");
         Line().Send("\r\nOK\r\n");
         ASSERT_EQ(Next(), "ATD1\r");
       },
       false},
      // A play and a record whose CONNECT came succeed, as when their time runs out.
      {"play", worker_queue::UM_PLAY,
       [&] {
         ASSERT_EQ(Next(), "AT#VTX\r");
         Line().Send("\r\nCONNECT\r\n");
         ASSERT_TRUE(Line().ReadExactly(1000, 5s)) << "the data flows";
       },
       true},
      {"record", worker_queue::UM_RECORD,
       [&] {
         ASSERT_EQ(Next(), "AT#VRX\r");
         Line().Send("\r\nCONNECT\r\nvoice");
         // A hang-up drops what the port has not read yet: the CONNECT must be in first.
         for (int i = 0; i < 200 && modem.ReceivedSize() < 5; ++i) {
           std::this_thread::sleep_for(10ms);
         }
         ASSERT_EQ(modem.ReceivedSize(), 5u);
       },
       true},
      {"page", worker_queue::UM_FAXSEND,
       [&] {
         ASSERT_EQ(Next(), "AT+FDT\r");
         Line().Send("\r\nCONNECT\r\n");
         ASSERT_TRUE(Line().ReadExactly(1000, 5s)) << "the page flows";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(200000);  // far more than the port takes before the modem goes
    completion.errorText = "before";
    worker.Post(c.request, {.number = "1", .timeout = 300000, .maxDigits = 4});
    c.upToTheWait();
    Line().Vanish();
    ASSERT_TRUE(AwaitComplete(kAtOnce));
    EXPECT_EQ(completion.result, c.result);
    EXPECT_EQ(completion.errorText, c.result ? "" : kPortGoneText);
    Replug();
    if (HasFatalFailure()) return;
  }
}

TEST_F(VanishedPort, LaterRequestsFailAtOnceUntilThePortOpensAgain) {
  Prepare(1000);
  peer.Vanish();
  for (int i = 0; i < 200 && !modem.PortGone(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(modem.PortGone());
  for (const std::uint32_t request :
       {worker_queue::UM_DIAL, worker_queue::UM_HANGUP, worker_queue::UM_GETDTMF,
        worker_queue::UM_PLAY, worker_queue::UM_ANSWER, worker_queue::UM_RECORD,
        worker_queue::UM_FAXDIAL, worker_queue::UM_FAXSEND, worker_queue::UM_CLOSE,
        worker_queue::UM_DIAL}) {
    SCOPED_TRACE(request);
    completion.errorText = "before";
    worker.Post(request, {.number = "1", .timeout = 60000});
    ASSERT_TRUE(AwaitComplete(kAtOnce));
    EXPECT_FALSE(completion.result);
    EXPECT_EQ(completion.errorText, request == worker_queue::UM_CLOSE ? "" : kPortGoneText);
  }
  EXPECT_FALSE(worker.PortOpen()) << "the close still closed the port";

  // With no modem on the name, the open fails, says why, and the port stays gone.
  completion.errorText = "before";
  worker.Post(worker_queue::UM_INIT);
  ASSERT_TRUE(AwaitComplete(kAtOnce));
  EXPECT_FALSE(completion.result);
  const std::string noDevice = testing_support::MissingPortText(kCom);
  EXPECT_EQ(completion.errorText.rfind(noDevice, 0), 0u) << completion.errorText;
  EXPECT_TRUE(modem.PortGone());

  Replug();
  EXPECT_EQ(completion.errorText, "") << "the failed open's reason goes once the port opens";
  worker.Post(worker_queue::UM_DIAL, {.number = "1"});
  EXPECT_EQ(Next(), "ATD1\r");
  fresh->Send("\r\nVCON\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

}  // namespace
}  // namespace zqv
