// A modem that goes away while the component is idle: the worker closes the link and the host,
// blocked waiting for its notices, is woken to find the port closed.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/support/call_fixture.h"
#include "tests/support/ports_dir.h"
#include "zqv/component/tzqv_inside.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

using IdlePortGone = CallFixture;

TEST_F(IdlePortGone, TheHostIsWokenAndThePortIsClosed) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(zqv.IsPortOpen());
  ProcessMessages();  // nothing is left waiting

  sim->Vanish();
  // A notice wakes the host; no request runs that could bring one.
  ASSERT_TRUE(WaitMessage(10000)) << "no notice came";
  ProcessMessages();
  EXPECT_FALSE(zqv.IsPortOpen());
  EXPECT_FALSE(TZQVInside::Link(zqv).IsOpen()) << "the link is closed";
  EXPECT_TRUE(zqv.IsReady());
  EXPECT_EQ(completions.size(), 1u) << "the open's completion only";

  // A request now fails at once and says why; a modem plugged in again opens.
  EXPECT_FALSE(Run([&] { zqv.Dial("5551234"); }));
  EXPECT_EQ(zqv.ErrorText(), kPortGoneText);
  sim.reset();
  sim = std::make_unique<sim::SimModem>(sim::Scenario{},
                                        sim::PortOptions{testing_support::PrivatePortsDir(), kCom});
  ASSERT_TRUE(Open());
  EXPECT_TRUE(zqv.IsPortOpen());
  EXPECT_TRUE(Run([&] { zqv.Dial("5551234"); }));
}

}  // namespace
}  // namespace zqv
