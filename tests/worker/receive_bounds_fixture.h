#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/worker_fixture.h"

namespace zqv::testing_support::receive_bounds {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One GSM voice data frame with no DLE in it.
inline std::string VoiceFrame() {
  std::string frame = "\xfe\xfe\xd0";
  frame.append(32, '\x01');
  frame += std::string("\x00\xa5\xa5", 3);
  return frame;
}

inline std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

inline std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks until `done` holds; false when the limit passed first.
template <class Done>
bool Eventually(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class ReceiveBounds : public WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  void StartRecord(const fs::path& file, std::int32_t limitMs) {
    worker.Post(worker_queue::UM_RECORD, {.timeout = limitMs, .file = file.string()});
    ASSERT_EQ(NextCommand(), "AT#VRX\r");
  }
  testing_support::TempDir temp{"zqv-bounds"};
  fs::path dir = temp.Path();
};

}  // namespace zqv::testing_support::receive_bounds
