// A component destroyed while a play or a record runs leaves the modem in command mode: the
// data phase is ended and the call hung up before the link closes, so the next component's
// init string is answered, not swallowed as voice data.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "zqv/zqv.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivatePortsDir;
using testing_support::PumpUntil;

constexpr int kCom = 4;

// A component on this thread for the simulated modem on COM<kCom>.
struct Host {
  explicit Host(TDialect dialect) {
    zqv.SetSettings("38400,n,8,1");
    zqv.SetCommPort(kCom);
    zqv.SetDialect(dialect);
    zqv.SetOnComplete([this](TObject*) {
      zqv.TakeOperation();
      ++completions;
    });
  }
  // Runs one request to its completion; whether it succeeded.
  bool Run(const std::function<void()>& request) {
    const int before = completions;
    request();
    if (!PumpUntil([&] { return completions > before; }, 20s)) return false;
    return zqv.LastError() == 0;
  }

  TZQV zqv{nullptr};
  int completions = 0;
};

struct Case {
  const char* name;
  sim::Dialect modem;
  TDialect dialect;
  bool play;  // a play, else a record
  // What the modem reads to end the data phase; for a play its end is DLE ETX, which the
  // recording reports as an ended transmit.
  const char* receiveAbort;
};

// The command lines the modem read from the first line that starts with `from` on.
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& from) {
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.starts_with(from); });
  return {at, lines.end()};
}

TEST(DestroyDuringTransfer, EndsTheDataPhaseAndHangsUpBeforeTheLinkCloses) {
  const std::string voice = testing_support::PrivateFilesDir() + "destroy_long.gsm";
  std::ofstream(voice, std::ios::binary) << std::string(33 * 3000, '\xd5');  // a minute
  const Case cases[] = {
      {"play, # set", sim::Dialect::Hash, TDialect::Hash, true, ""},
      {"play, V.253", sim::Dialect::V253, TDialect::V253, true, ""},
      {"record, # set", sim::Dialect::Hash, TDialect::Hash, false, "AT\r"},
      {"record, V.253", sim::Dialect::V253, TDialect::V253, false, "\x10!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Scenario scenario;
    scenario.dialect = c.modem;
    // Ten times the line's pace: what the port holds when the play is cut plays out sooner.
    scenario.framePeriod = std::chrono::microseconds(2000);
    sim::SimModem modem(scenario, sim::PortOptions{PrivatePortsDir(), kCom});
    const char* transfer = c.modem == sim::Dialect::V253 ? (c.play ? "AT+VTX" : "AT+VRX")
                                                         : (c.play ? "AT#VTX" : "AT#VRX");
    {
      Host host(c.dialect);
      ASSERT_TRUE(host.Run([&] { host.zqv.OpenPort(true); })) << host.zqv.ErrorText();
      ASSERT_TRUE(host.Run([&] { host.zqv.Dial("5551234"); }));
      if (c.play) {
        host.zqv.PlayFiles(voice, 600000);
        ASSERT_TRUE(modem.WaitUntil(
            [](const sim::Recording& r) {
              return !r.transmits.empty() && r.transmits[0].goodFrames > 0;
            },
            5s));
      } else {
        host.zqv.RecordFile("", 600000);
        ASSERT_TRUE(modem.WaitUntil(
            [](const sim::Recording& r) {
              return !r.receives.empty() && r.receives[0].framesSent > 0;
            },
            5s));
      }
    }  // destroyed with the transfer running

    const sim::Recording left = modem.Snapshot();
    if (c.play) {
      ASSERT_EQ(left.transmits.size(), 1u);
      EXPECT_TRUE(left.transmits[0].ended) << "the play ended with DLE ETX";
    } else {
      ASSERT_EQ(left.receives.size(), 1u);
      EXPECT_TRUE(left.receives[0].ended);
      const std::size_t start = left.wire.find(std::string(transfer) + "\r");
      ASSERT_NE(start, std::string::npos);
      EXPECT_NE(left.wire.find(c.receiveAbort, start), std::string::npos) << "the receive abort";
    }
    // The next component on the same modem: its init string is read as a command, after the
    // hang-up, and answered.
    Host next(c.dialect);
    ASSERT_TRUE(next.Run([&] { next.zqv.OpenPort(true); })) << next.zqv.ErrorText();
    const std::string init =
        std::string(c.dialect == TDialect::V253 ? kV253InitString : kHashInitString) + "\r";
    const std::vector<std::string> after = LinesFrom(modem.CommandLines(), transfer);
    const auto hangUp = std::find(after.begin(), after.end(), "ATH\r");
    ASSERT_NE(hangUp, after.end())
        << "hung up after the data phase: " << testing::PrintToString(after);
    EXPECT_NE(std::find(hangUp, after.end(), init), after.end());
    EXPECT_NE(modem.Snapshot().answers.rfind(init + "\r\nOK\r\n"), std::string::npos);
    next.Run([&] { next.zqv.OpenPort(false); });
    EXPECT_FALSE(next.zqv.IsPortOpen());
  }
}

}  // namespace
}  // namespace zqv
