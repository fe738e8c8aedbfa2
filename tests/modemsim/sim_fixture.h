#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "modemsim/session/sim_modem.h"
#include "test_client.h"

namespace zqv::sim::testing {

using namespace std::chrono_literals;

inline constexpr char kDleByte = 16;

// DLE stuffing as a terminal does it, written out here rather than taken from the modem.
inline std::string Stuff(std::string_view data) {
  std::string out;
  for (const char c : data) {
    out += c;
    if (c == kDleByte) out += c;
  }
  return out;
}

// A simulated modem with a plain termios client on its terminal.
class SimTest : public ::testing::Test {
 public:
  static Scenario Fast() {
    Scenario s;
    s.framePeriod = std::chrono::milliseconds(5);
    return s;
  }

 protected:
  void Start(Scenario scenario = Fast(), PortOptions port = {}) {
    modem_.emplace(std::move(scenario), std::move(port));
    client_.emplace(modem_->DevicePath());
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    client_.reset();
    modem_.reset();
  }

  // Sends a command line and returns what came back up to and including `until`.
  std::string Exchange(std::string_view line, std::string_view until = "OK\r\n") {
    EXPECT_TRUE(client_->Write(line));
    auto got = client_->ReadUntil(until);
    EXPECT_TRUE(got.has_value()) << "no " << ::testing::PrintToString(std::string(until))
                                 << " after " << ::testing::PrintToString(std::string(line));
    return got.value_or("");
  }
  // Makes the modem a quiet voice modem: echo off, voice class.
  void VoiceMode() {
    Exchange("ATE0\r");
    EXPECT_EQ(Exchange("AT#CLS=8\r"), "\r\nOK\r\n");
  }

  std::optional<SimModem> modem_;
  std::optional<TestClient> client_;
};

}  // namespace zqv::sim::testing
