// A fax sent through a modem that speaks only the ITU command sets: class 2.0 is selected with
// AT+FCLASS=2.0, and the page goes out as with the "#" set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/call_fixture.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

sim::Scenario ItuOnly() {
  sim::Scenario s;
  s.dialect = sim::Dialect::V253;  // every "#" command answers ERROR
  return s;
}

class V253FaxSend : public CallFixture {
 protected:
  V253FaxSend() : CallFixture(ItuOnly()) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
  }
};

TEST_F(V253FaxSend, SelectsClassTwoPointZeroInItsOwnSetAndSendsThePage) {
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }, 30s)) << zqv.ErrorText();
  const auto commands = sim->CommandLines();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+FCLASS=2.0\r"), commands.end());
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& line) { return line.starts_with("AT#"); }),
            0);
  EXPECT_EQ(commands.back(), "ATD5551234\r");

  TMemoryStream page;
  page.LoadFromFile(Sample("test.fax"));
  ASSERT_TRUE(Run([&] { zqv.SendFaxFiles(Sample("test.fax"), 300000); }, 30s)) << zqv.ErrorText();
  const sim::Recording rec = sim->Snapshot();
  ASSERT_EQ(rec.pages.size(), 1u);
  EXPECT_EQ(rec.pages[0].data,
            std::string(reinterpret_cast<const char*>(page.Data()), page.Size()));
  EXPECT_EQ(rec.pages[0].endCode, '.');
}

}  // namespace
}  // namespace zqv
