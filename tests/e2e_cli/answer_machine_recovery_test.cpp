// The answering machine goes on taking calls across a modem that wedges, and across one that
// goes away and comes back on another terminal under its ports entry.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/e2e_cli/incoming_fixture.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

class AnswerMachineRecovery : public IncomingFixture {
 protected:
  // Takes the first call, lets `fault` strike the next, and expects the one after that taken.
  void AcrossAFault(const std::function<void(sim::SimModem&)>& fault) {
    StartModem(WithCallerId());
    auto cli = Start({"answer-machine", "--greeting", VoiceFile(20), "--messages",
                      Messages().string(), "--max", "5"},
                     5);
    CallsAfterOpen({Call("5551234", "ALICE")});
    ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
    fault(*modem);
    modem->QueueCall(Call("5550000", "BOB"));
    // Queued once the machine is done with the call the fault struck, and ringing long enough
    // for the line to come back meanwhile.
    ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);
    sim::IncomingCall carol = Call("5559999", "CAROL");
    carol.rings = 40;
    carol.ringInterval = std::chrono::milliseconds(200);
    modem->QueueCall(carol);
    ASSERT_TRUE(cli->WaitForOut("5559999 \"CAROL\"", 30s)) << Printed(*cli);
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
    EXPECT_TRUE(LinesInOrder(cli->Err(), {"zqv: line down", "zqv: line back"})) << cli->Err();
    EXPECT_TRUE(LinesInOrder(
        cli->Out(), {"call 1: 5551234 \"ALICE\" at 12-22 10:15: message ", "call 2: 5550000",
                     "call 3: 5559999 \"CAROL\" at "
                     "12-22 10:15: message "}))
        << cli->Out();
  }
};

// Wedged at the next call's ATA: the answer and the hang-up go unanswered, and the port opened
// anew brings the modem back.
TEST_F(AnswerMachineRecovery, TakesTheNextCallAfterAWedge) {
  AcrossAFault([](sim::SimModem& m) { m.Update([](sim::Scenario& s) { s.wedgeAfter = 1; }); });
}

// Unplugged at the next call's ATA and plugged in again a while later as another device.
TEST_F(AnswerMachineRecovery, TakesTheNextCallAfterTheModemCameBackAsAnotherDevice) {
  std::string before;
  AcrossAFault([&](sim::SimModem& m) {
    before = m.DevicePath();
    const auto lines = static_cast<int>(m.CommandLines().size());
    m.Update([lines](sim::Scenario& s) {
      s.vanishAfter = lines + 1;
      s.returnAfter = std::chrono::milliseconds(1500);
    });
  });
  EXPECT_NE(modem->DevicePath(), before);
  EXPECT_EQ(modem->Snapshot().returns, 1);
}

}  // namespace
}  // namespace zqv::cli::testing
