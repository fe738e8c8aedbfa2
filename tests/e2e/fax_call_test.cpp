#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/call_fixture.h"
#include "tests/support/ports_dir.h"
#include "zqv/component/tzqv_inside.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

std::string FileBytes(const std::string& name) {
  TMemoryStream s;
  s.LoadFromFile(name);
  return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

class FaxCall : public CallFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }
  bool Dial(const std::string& number) {
    return Run([&] { zqv.FaxDial(number); }, 30s);
  }
  bool SendPages(const std::string& files) {
    return Run([&] { zqv.SendFaxFiles(files, 300000); }, 30s);
  }
};

TEST_F(FaxCall, APageGoesOutAsTheJoinedFilesAndSucceeds) {
  const std::string page = Sample("test.fax");
  const std::string extra = testing_support::PrivateFilesDir() + "zqv_extra.fax";
  std::ofstream(extra, std::ios::binary) << std::string("\x10\x10\x00\x01", 4);
  ASSERT_TRUE(Dial(""));
  const auto commands = sim->CommandLines();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT#CLS=2.0\r"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+FCC=1,3,0,2,0\r"), commands.end());
  EXPECT_EQ(commands.back(), "ATX0D\r");
  ASSERT_TRUE(SendPages(page + "," + extra));
  const sim::Recording rec = sim->Snapshot();
  ASSERT_EQ(rec.pages.size(), 1u);
  EXPECT_EQ(rec.pages[0].data, FileBytes(page) + FileBytes(extra));
  EXPECT_EQ(rec.pages[0].endCode, '.');
  const std::string data = FileBytes(page) + FileBytes(extra);
  std::string stuffed;
  for (char c : data) {
    stuffed.push_back(c);
    if (c == '\x10') stuffed.push_back(c);
  }
  EXPECT_NE(rec.wire.find(stuffed + "\x10."), std::string::npos) << "DLE doubled, then DLE '.'";
  std::remove(extra.c_str());
}

TEST_F(FaxCall, PageStatusDecides) {
  // The hang-up status ends the call: each page goes out on a call of its own.
  struct Case {
    const char* answer;
    bool sent;
    const char* errorText;
  } cases[] = {
      {"\r\n+FHS:00\r\n\r\nOK\r\n", true, ""},
      {"\r\n+FHS:54\r\n\r\nOK\r\n", false, "No response to EOP repeated 3 times"},
      {"\r\n+FHS:1\r\n\r\nOK\r\n", false, "Ring Detect without successful handshake"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Dial("5551234"));
    sim->QueuePageAnswer(c.answer);
    EXPECT_EQ(SendPages(Sample("test.fax")), c.sent) << c.answer;
    EXPECT_EQ(zqv.ErrorText(), c.errorText) << c.answer;
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
}

TEST_F(FaxCall, DialFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void(sim::SimModem&)> script;
    const char* errorText;
  } cases[] = {
      {"class 2.0 refused",
       [](sim::SimModem& m) { m.Update([](sim::Scenario& s) { s.faxClass20 = false; }); },
       "CLASS 2.0 not supported"},
      {"busy",
       [](sim::SimModem& m) {
         m.QueueDial({5ms, std::string(sim::kBusy)});
       },
       "Busy"},
      {"no dial tone",
       [](sim::SimModem& m) {
         m.QueueDial({5ms, std::string(sim::kNoDialTone)});
       },
       "No dial tone"},
      {"no carrier",
       [](sim::SimModem& m) {
         m.QueueDial({5ms, std::string(sim::kNoCarrier)});
       },
       "Call failed"},
      {"hang-up status",
       [](sim::SimModem& m) {
         m.QueueDial({5ms, sim::FaxHangup(11)});
       },
       "No Answer (T.30 T1 timeout)"},
  };
  for (const Case& c : cases) {
    c.script(*sim);
    EXPECT_FALSE(Dial("5551234")) << c.name;
    EXPECT_EQ(zqv.ErrorText(), c.errorText) << c.name;
    sim->Update([](sim::Scenario& s) { s.faxClass20 = true; });
  }
}

TEST_F(FaxCall, AnErrorToTheSetUpDoesNotStopTheCall) {
  sim->Update([](sim::Scenario& s) { s.faxClass2 = true; });
  zqv.SetInitString("ATZ");
  // A modem that knows no +FCC answers it ERROR; the call still goes on.
  TZQVInside::Worker(zqv).SetFaxSetup("AT+FDR");
  EXPECT_TRUE(Dial("5551234"));
  EXPECT_NE(responses.find("\r\nERROR\r\n"), std::string::npos) << responses;
}

}  // namespace
}  // namespace zqv
