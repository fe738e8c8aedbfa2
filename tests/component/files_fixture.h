#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/component_fixture.h"
#include "zqv/component/tzqv_inside.h"

namespace zqv::testing_support {

// Files are named relative to a private folder; the port stays closed, so the prepared data
// stays in the link for the test to read after the request has run.
class Files : public ComponentFixture {
 protected:
  Files() : dir(testing_support::PrivatePortsDir() / "files") {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~Files() override { std::filesystem::current_path(testing_support::PrivatePortsDir()); }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  std::string Prepared() {
    EXPECT_TRUE(AwaitCompletions(completions.size() + 1, std::chrono::seconds(20)));
    const TMemoryStream& data = TZQVInside::Link(zqv).FTransmitData;
    return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
  }
  static std::string Framed(const std::string& frame) {
    return "\xfe\xfe" + frame + std::string("\x00\xa5\xa5", 3);
  }

  std::filesystem::path dir;
};

}  // namespace zqv::testing_support
