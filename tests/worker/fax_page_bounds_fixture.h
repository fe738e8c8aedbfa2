#pragma once

// A fax receive against a scripted modem, its file in a private folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/worker_fixture.h"

namespace zqv {

// The data with each DLE doubled, as the modem sends it.
inline std::string Shielded(const std::string& data) {
  std::string out;
  for (const char c : data) {
    out += c;
    if (c == '\x10') out += c;
  }
  return out;
}

// The modem's report after a page.
inline constexpr const char* kStatus = "\r\n+FPS:1,12,0,0,0\r\n\r\n+FET:2\r\n\r\nOK\r\n";

class FaxPageBounds : public testing_support::WorkerFixture {
 protected:
  void SetUp() override {
    Start();
    OpenPort();
  }
  void Receive() {
    worker.Post(worker_queue::UM_FAXRECEIVE, {.timeout = 300000, .file = file.string()});
  }
  // The far end of one AT+FDR up to the terminal's DC2.
  void StartPage() {
    ASSERT_EQ(NextCommand(), "AT+FDR\r");
    peer.Send("\r\n+FCS:1,5,0,2,0,0,0,0\r\nCONNECT\r\n");
    ASSERT_EQ(peer.ReadExactly(1, std::chrono::seconds(5)), std::optional<std::string>("\x12"));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  testing_support::TempDir temp{"zqv-pages"};
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "fax.tif";
};

}  // namespace zqv
