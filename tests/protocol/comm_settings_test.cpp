#include "zqv/protocol/comm_settings.h"

#include <gtest/gtest.h>

namespace zqv {
namespace {

struct SettingsCase {
  const char* text;
  bool parses;
  TCommSettings expected;
};

TEST(CommSettings, ParsesBothFormsOverTheCurrentSettings) {
  const TCommSettings current{57600, 'n', 8, 1};
  const SettingsCase cases[] = {
      {"38400,n,8,1", true, {38400, 'n', 8, 1}},
      {"9600,E,7,2", true, {9600, 'e', 7, 2}},
      {" 96 , o , 7 , 1.5 ", true, {9600, 'o', 7, 2}},
      {"19,m,8,1", true, {19200, 'm', 8, 1}},
      {"115200", true, {115200, 'n', 8, 1}},
      {"2400,s", true, {2400, 's', 8, 1}},
      {"baud=9600 parity=N data=8 stop=1", true, {9600, 'n', 8, 1}},
      {"parity=e  baud=19200", true, {19200, 'e', 8, 1}},
      {"data=7", true, {57600, 'n', 7, 1}},
      {"", false, {}},
      {"fast", false, {}},
      {"38400,x,8,1", false, {}},
      {"38400,n,9,1", false, {}},
      {"38400,n,8,3", false, {}},
      {"38400,n,8,1,7", false, {}},
      {"12345,n,8,1", true, {12345, 'n', 8, 1}},
      {"baud=14400", true, {14400, 'n', 8, 1}},
      {"0,n,8,1", false, {}},
      {"40,n,8,1", false, {}},
      {"baud=11", false, {}},
      {"4294967296", false, {}},
      {"baud=9600 speed=2", false, {}},
      {"baud=96", false, {}},
      {"38400;n;8;1", false, {}},
  };
  for (const SettingsCase& c : cases) {
    const auto parsed = ParseCommSettings(c.text, current);
    EXPECT_EQ(parsed.has_value(), c.parses) << c.text;
    if (parsed && c.parses) {
      EXPECT_EQ(*parsed, c.expected) << c.text;
    }
  }
}

}  // namespace
}  // namespace zqv
