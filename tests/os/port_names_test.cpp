#include "zqv/os/port_names.h"

#include <gtest/gtest.h>

#include "tests/support/ports_dir.h"

namespace zqv {
namespace {

using testing_support::PrivatePortsDir;

TEST(PortNames, ComNamesResolveThroughThePortsDirectoryOrToTtyS) {
  const auto dir = PrivatePortsDir();
  std::filesystem::create_symlink("/dev/null", dir / "COM31");
  EXPECT_EQ(ResolvePortName("COM31"), dir / "COM31");
  EXPECT_EQ(ResolvePortName("COM1"), "/dev/ttyS0");
  EXPECT_EQ(ResolvePortName("COM12"), "/dev/ttyS11");
  EXPECT_EQ(ResolvePortName("COM0"), "");
  EXPECT_EQ(ResolvePortName("COM-1"), "");
  EXPECT_EQ(ResolvePortName("COM01"), "");
  EXPECT_EQ(ResolvePortName("../COM1"), "");
  std::filesystem::remove(dir / "COM31");
}

}  // namespace
}  // namespace zqv
