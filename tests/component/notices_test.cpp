#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/component_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::ComponentFixture;

using Notices = ComponentFixture;

TEST_F(Notices, AHostThatDoesNotPumpGetsNoEventAndLosesNothing) {
  zqv.OpenPort(true);
  ASSERT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  zqv.Dial("1");
  ASSERT_EQ(NextCommand(), "ATD1\r");
  peer.Send("\r\nVCON\r\n");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!zqv.IsReady() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(responses.empty());
  EXPECT_TRUE(WaitMessage(0));
  EXPECT_EQ(ProcessMessages(), 4);
  EXPECT_EQ(completions, (std::vector<std::int32_t>{7, 0}));
  EXPECT_EQ(responses, (std::vector<std::string>{"\r\nOK\r\n", "\r\nVCON\r\n"}));
  EXPECT_FALSE(WaitMessage(0));
}

TEST_F(Notices, ResponsesJoinInOrderUntilTaken) {
  zqv.SetOnResponse({});
  zqv.OpenPort(true);
  ASSERT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitCompletions(1));
  zqv.OpenPort(true);  // the init string once more
  ASSERT_EQ(NextCommand(), "ATZ\r");
  peer.Send("\r\nOK\r\n");
  ASSERT_TRUE(AwaitCompletions(2));
  EXPECT_EQ(zqv.GetResponse(), "\r\nOK\r\n\r\nOK\r\n");
  EXPECT_EQ(zqv.GetResponse(), "");
}

TEST_F(Notices, ARingRaisesOnRingThenItsResponse) {
  std::vector<std::string> order;
  zqv.SetOnRing([&](TObject* sender) {
    EXPECT_EQ(sender, &zqv);
    order.push_back("ring");
  });
  zqv.SetOnResponse([&](TObject*) { order.push_back(zqv.GetResponse()); });
  Open();
  order.clear();
  peer.Send("\r\nRING\r\n");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (order.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    if (WaitMessage(100)) ProcessMessages();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"ring", "\r\nRING\r\n"}));
}

TEST_F(Notices, CompletionMarksReadyWithoutAHandler) {
  zqv.SetOnComplete({});
  zqv.OpenPort(false);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (WaitMessage(100) && ProcessMessages() > 0) break;
  }
  EXPECT_TRUE(zqv.IsReady());
}

}  // namespace
}  // namespace zqv
