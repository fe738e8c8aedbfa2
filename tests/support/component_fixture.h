#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "tests/support/test_peer.h"
#include "zqv/os/clock.h"
#include "zqv/zqv.h"

namespace zqv::testing_support {

// A component on this thread, its port a scripted pseudo-terminal peer registered as COM<n>.
class ComponentFixture : public testing::Test {
 protected:
  static constexpr int kCom = 6;

  ComponentFixture() : peer(PrivatePortsDir(), kCom) {
    zqv.SetSettings("38400,n,8,1");
    zqv.SetCommPort(kCom);
    zqv.SetInitString("ATZ");
    zqv.SetOnComplete([this](TObject*) {
      completions.push_back(zqv.TakeOperation());
      readyInComplete.push_back(zqv.IsReady());
      errorInComplete.push_back(zqv.LastError());
    });
    zqv.SetOnResponse([this](TObject*) { responses.push_back(zqv.GetResponse()); });
    zqv.SetOnRing([this](TObject*) { ++rings; });
  }
  ~ComponentFixture() override { SetTimeScale(1); }

  // Pumps until `count` completions have been seen in all.
  bool AwaitCompletions(std::size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return PumpUntil([&] { return completions.size() >= count; }, limit);
  }

  std::string NextCommand(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return peer.ReadUntil("\r", limit).value_or("<timeout>");
  }

  // Sends DLE codes as the modem reports digits.
  void Press(const std::string& codes) {
    std::string bytes;
    for (const char c : codes) bytes += std::string("\x10") + c;
    peer.Send(bytes);
  }

  void Open() {
    zqv.OpenPort(true);
    ASSERT_EQ(NextCommand(), "ATZ\r");
    peer.Send("\r\nOK\r\n");
    ASSERT_TRUE(AwaitCompletions(completions.size() + 1));
    ASSERT_EQ(zqv.LastError(), 0);
  }

  sim::PtyPeer peer;
  TZQV zqv{nullptr};
  std::vector<std::int32_t> completions;
  std::vector<bool> readyInComplete;
  std::vector<std::int32_t> errorInComplete;
  std::vector<std::string> responses;
  int rings = 0;
};

}  // namespace zqv::testing_support
