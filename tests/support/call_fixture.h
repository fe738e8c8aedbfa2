#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "tests/support/sim_ima_order.h"
#include "zqv/os/clock.h"
#include "zqv/zqv.h"

namespace zqv::testing_support {

// A component on this thread and a simulated modem registered as its port.
class CallFixture : public testing::Test {
 protected:
  static constexpr int kCom = 2;

  explicit CallFixture(sim::Scenario scenario = {})
      : sim(std::make_unique<sim::SimModem>(std::move(scenario),
                                            sim::PortOptions{PrivatePortsDir(), kCom})) {
    zqv.SetSettings("38400,n,8,1");
    // The simulator's IMA ADPCM order, whichever it is: these tests are not about it.
    zqv.SetImaNibbleOrder(SimulatorImaOrder());
    zqv.SetCommPort(kCom);
    zqv.SetEndOfInput("#");
    zqv.SetInitString("ATM0&H1&R2&I0#CLS=8#VLS=0");
    zqv.SetOnComplete([this](TObject*) { completions.push_back(zqv.TakeOperation()); });
    zqv.SetOnResponse([this](TObject*) { responses += zqv.GetResponse(); });
  }
  ~CallFixture() override { SetTimeScale(1); }

  // Runs one request to its completion; false when it failed or did not complete in time.
  bool Run(const std::function<void()>& request,
           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const std::size_t before = completions.size();
    request();
    if (!PumpUntil([&] { return completions.size() != before; }, limit)) {
      ADD_FAILURE() << "no completion";
      return false;
    }
    // Exactly one completion per request.
    while (WaitMessage(20)) ProcessMessages();
    EXPECT_EQ(completions.size(), before + 1);
    return zqv.LastError() == 0;
  }

  bool Open() {
    return Run([&] { zqv.OpenPort(true); });
  }
  bool Close() {
    return Run([&] { zqv.OpenPort(false); });
  }

  std::string Sample(const std::string& name) const {
    return std::string(ZQV_SAMPLES_DIR) + "/" + name;
  }

  std::unique_ptr<sim::SimModem> sim;
  TZQV zqv{nullptr};
  std::vector<std::int32_t> completions;
  std::string responses;
};

}  // namespace zqv::testing_support
