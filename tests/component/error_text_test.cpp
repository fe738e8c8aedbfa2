// ErrorText says why the last request failed: each request starts with no text, so a failure
// without a reason of its own never reports an earlier request's.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/component_fixture.h"
#include "zqv/protocol/dial_string.h"

namespace zqv {
namespace {

using testing_support::ComponentFixture;

using ErrorText = ComponentFixture;

TEST_F(ErrorText, EachRequestReportsItsOwnFailure) {
  Open();
  struct Case {
    const char* name;
    std::function<void()> request;
    const char* command;  // what the modem reads, nullptr for nothing
    const char* answer;
    bool ok;
    std::string errorText;
  };
  const Case cases[] = {
      {"fax answer refused", [&] { zqv.FaxAnswer(); }, "AT#CLS=2.0\r", "\r\nERROR\r\n", false,
       "CLASS 2.0 not supported"},
      {"record refused", [&] { zqv.RecordFile("", 5000); }, "AT#VRX\r", "\r\nERROR\r\n", false, ""},
      {"dial busy", [&] { zqv.Dial("1"); }, "ATD1\r", "\r\nBUSY\r\n", false, ""},
      {"dial of no dial string", [&] { zqv.Dial("1;ATH"); }, nullptr, nullptr, false,
       kNotADialString},
      {"fax dial refused", [&] { zqv.FaxDial("1"); }, "AT#CLS=2.0\r", "\r\nERROR\r\n", false,
       "CLASS 2.0 not supported"},
      {"dial answered", [&] { zqv.Dial("1"); }, "ATD1\r", "\r\nVCON\r\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = completions.size();
    c.request();
    if (c.command) {
      ASSERT_EQ(NextCommand(), c.command);
      peer.Send(c.answer);
    }
    ASSERT_TRUE(AwaitCompletions(before + 1));
    EXPECT_EQ(zqv.LastError(), c.ok ? 0 : -1);
    EXPECT_EQ(zqv.ErrorText(), c.errorText);
  }
}

}  // namespace
}  // namespace zqv
