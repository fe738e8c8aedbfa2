#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "tests/support/test_peer.h"
#include "zqv/link/modem.h"
#include "zqv/os/clock.h"
#include "zqv/os/notice_window.h"
#include "zqv/worker/fax_modem.h"

// The worker's COM number; a program that runs beside the worker suite under Wine names its own.
#ifndef ZQV_WORKER_TEST_COM
#define ZQV_WORKER_TEST_COM 5
#endif

namespace zqv::testing_support {

struct Notice {
  std::uint32_t message;
  std::string text;                         // the block of a UM_RESPONSE
  std::optional<TCompletion> outcome = {};  // the outcome a UM_COMPLETE carried
  bool operator==(const Notice& other) const {
    return message == other.message && text == other.text;
  }
};

// A worker wired as the component wires it, its link on a scripted pseudo-terminal peer, its
// notices recorded on this thread.
class WorkerFixture : public testing::Test {
 protected:
  static constexpr int kCom = ZQV_WORKER_TEST_COM;

  WorkerFixture()
      : peer(PrivatePortsDir(), kCom),
        modem(PrivateLockDir()),
        window([this](TMessage& m) {
          const auto* outcome = std::any_cast<TCompletion>(&m.Payload);
          notices.push_back({m.Message, std::string(m.Block.begin(), m.Block.end()),
                             outcome ? std::optional(*outcome) : std::nullopt});
          if (outcome) completion = *outcome;
        }),
        worker(modem, stop, window.Handle()) {
    modem.SetPortName("COM" + std::to_string(kCom));
    modem.SetSettings("38400,n,8,1");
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
          completion = notices[pumped].outcome.value_or(TCompletion{});
          ++pumped;
          return true;
        }
      }
      return false;
    };
    return PumpUntil(completed, limit);
  }

  // Posts a request with its values and returns its result once it completed.
  bool Run(std::uint32_t request, TRequest values = {}) {
    worker.Post(request, std::move(values));
    EXPECT_TRUE(AwaitComplete()) << "request " << request << " did not complete";
    return completion.result;
  }

  // Reads one command line from the peer (up to its CR).
  std::string NextCommand(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return peer.ReadUntil("\r", limit).value_or("<timeout>");
  }

  // Opens the port with the init string answered by OK.
  void OpenPort() {
    worker.Post(worker_queue::UM_INIT);
    ASSERT_EQ(NextCommand(), worker.InitString() + "\r");
    peer.Send("\r\nOK\r\n");
    ASSERT_TRUE(AwaitComplete());
    ASSERT_TRUE(completion.result);
    ASSERT_TRUE(worker.PortOpen());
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
  // The outcome of the completion AwaitComplete took last, or of the last one pumped since.
  TCompletion completion;
  std::size_t pumped = 0;
};

}  // namespace zqv::testing_support
