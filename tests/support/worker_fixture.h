#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modemsim/transport/pty_peer.h"
#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "zqv/link/modem.h"
#include "zqv/os/clock.h"
#include "zqv/os/notice_window.h"
#include "zqv/worker/fax_modem.h"

namespace zqv::testing_support {

struct Notice {
  std::uint32_t message;
  std::string text;  // the block of a UM_RESPONSE
  bool operator==(const Notice&) const = default;
};

// A worker wired as the component wires it, its link on a scripted pseudo-terminal peer, its
// notices recorded on this thread.
class WorkerFixture : public testing::Test {
 protected:
  static constexpr int kCom = 5;

  WorkerFixture()
      : peer(PrivatePortsDir(), kCom), modem(PrivateLockDir()), window([this](TMessage& m) {
          notices.push_back({m.Message, std::string(m.Block.begin(), m.Block.end())});
        }) {
    modem.SetPortName("COM" + std::to_string(kCom));
    modem.SetSettings("38400,n,8,1");
    worker.FModem = &modem;
    worker.FStopEvent = &stop;
    worker.FWindow = window.Handle();
    worker.SetInitString("ATZ");
  }
  ~WorkerFixture() override {
    stop.Set();
    worker.WaitFor();
    SetTimeScale(1);
  }

  void Start() { worker.Resume(); }

  // Pumps notices until the next UM_COMPLETE; false when none came within the limit.
  bool AwaitComplete(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto completed = [&] {
      for (; pumped < notices.size(); ++pumped) {
        if (notices[pumped].message == notice_queue::UM_COMPLETE) {
          ++pumped;
          return true;
        }
      }
      return false;
    };
    return PumpUntil(completed, limit);
  }

  // Posts a request and returns its result once it completed.
  bool Run(std::uint32_t request) {
    worker.Queue()->Post(request);
    EXPECT_TRUE(AwaitComplete()) << "request " << request << " did not complete";
    return worker.FResult;
  }

  // Reads one command line from the peer (up to its CR).
  std::string NextCommand(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return peer.ReadUntil("\r", limit).value_or("<timeout>");
  }

  // Opens the port with the init string answered by OK.
  void OpenPort() {
    worker.Queue()->Post(worker_queue::UM_INIT);
    ASSERT_EQ(NextCommand(), worker.InitString() + "\r");
    peer.Send("\r\nOK\r\n");
    ASSERT_TRUE(AwaitComplete());
    ASSERT_TRUE(worker.FResult);
    ASSERT_TRUE(worker.FPortOpen);
  }

  std::vector<std::uint32_t> Messages() const {
    std::vector<std::uint32_t> list;
    for (const Notice& n : notices) list.push_back(n.message);
    return list;
  }

  sim::PtyPeer peer;
  TModem modem;
  TEvent stop;
  TNoticeWindow window;
  TFaxModem worker;
  std::vector<Notice> notices;
  std::size_t pumped = 0;
};

}  // namespace zqv::testing_support
