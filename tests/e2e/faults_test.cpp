#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/call_fixture.h"
#include "tests/support/ports_dir.h"
#include "zqv/component/tzqv_inside.h"
#include "zqv/link/read_thread.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every fault must end the request within its limit, with one completion, without a spinning
// thread; the port must close, and a fresh modem must open on the same name afterwards.
class Faults : public CallFixture {
 protected:
  Faults() {
    file = testing_support::PrivateFilesDir() + "zqv_fault.gsm";
    std::ofstream(file, std::ios::binary) << std::string(33 * 3000, '\xd5');
  }
  ~Faults() override { std::remove(file.c_str()); }

  void ExpectQuietThenRecover() {
    SetTimeScale(1);
    const double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(ProcessCpuSeconds() - cpu, 0.1) << "a thread spins";
    EXPECT_FALSE(Close());
    EXPECT_FALSE(zqv.IsPortOpen());
    sim.reset();
    sim = std::make_unique<sim::SimModem>(
        sim::Scenario{}, sim::PortOptions{testing_support::PrivatePortsDir(), kCom});
    EXPECT_TRUE(Open()) << "a live modem opens after the fault";
  }

  std::string file;
};

TEST_F(Faults, ModemVanishesDuringEachOperation) {
  struct Case {
    const char* name;
    sim::Anchor anchor;
    std::function<void()> before;  // scripting and opening before the faulty request
    std::function<void()> request;
    // Play and record succeed once CONNECT was read; a line that drops right after it may take
    // the unread CONNECT with it, so either outcome is theirs.
    std::optional<bool> result;
    // Requests whose short fixed waits (a second for CONNECT) must keep real time under load.
    bool realTime = false;
  };
  const Case cases[] = {
      {"open", sim::Anchor::Now, [&] { sim->Update([](sim::Scenario& s) { s.silent = true; }); },
       [&] { zqv.OpenPort(true); }, false, true},
      {"dial", sim::Anchor::Now,
       [&] {
         sim->QueueDial({10s, std::nullopt});
         ASSERT_TRUE(Open());
       },
       [&] { zqv.Dial("5551234"); }, false},
      {"dtmf", sim::Anchor::Now, [&] { ASSERT_TRUE(Open()); }, [&] { zqv.WaitDTMF(3, 10000); },
       false},
      {"play", sim::Anchor::TransmitStart, [&] { ASSERT_TRUE(Open()); },
       [&] { zqv.PlayFiles(file, 3000); }, std::nullopt, true},
      {"record", sim::Anchor::ReceiveStart, [&] { ASSERT_TRUE(Open()); },
       [&] { TZQVInside::Worker(zqv).Post(worker_queue::UM_RECORD, {.timeout = 3000}); },
       std::nullopt, true},
      {"fax dial", sim::Anchor::Now,
       [&] {
         sim->QueueDial({10s, std::nullopt});
         ASSERT_TRUE(Open());
       },
       [&] { zqv.FaxDial("5551234"); }, false},
      {"page send", sim::Anchor::PageStart,
       [&] {
         ASSERT_TRUE(Open());
         ASSERT_TRUE(Run([&] { zqv.FaxDial("5551234"); }));
         sim->At(sim::Anchor::PageStart, 0ms, sim::Action::Stall());  // the page stays unsent
       },
       [&] { zqv.SendFaxFiles(Sample("test.fax"), 3000); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTimeScale(1);
    sim->Update([](sim::Scenario& s) { s.framePeriod = std::chrono::milliseconds(20); });
    c.before();
    // The minute-long limits in seconds; the modem keeps real time.
    SetTimeScale(c.realTime ? 1 : 20);
    sim->At(c.anchor, 50ms, sim::Action::Unplug());
    const auto start = std::chrono::steady_clock::now();
    const bool result = Run(c.request, 30s);
    if (c.result) {
      EXPECT_EQ(result, *c.result);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ExpectQuietThenRecover();
    ASSERT_TRUE(Close() == false);
  }
}

TEST_F(Faults, GarbageBytewiseAndSilentModems) {
  sim->SetAnswerFault({sim::AnswerFault::Kind::Bytewise, -1, {}, {}, 1ms});
  EXPECT_TRUE(Open()) << "answers a byte at a time";
  EXPECT_TRUE(Run([&] { zqv.Dial("5551234"); }));
  sim->SetAnswerFault({sim::AnswerFault::Kind::Split, -1, {}, {1, 3, 5}, 5ms});
  EXPECT_TRUE(Run([&] { zqv.HangUp(); })) << "answers split at odd places";
  sim::AnswerFault garbage;
  garbage.kind = sim::AnswerFault::Kind::Garbage;
  garbage.count = 1;
  sim->SetAnswerFault(garbage);
  SetTimeScale(20);  // the minute the dial waits, in seconds
  EXPECT_FALSE(Run([&] { zqv.Dial("5551234"); })) << "garbage is no answer";
  SetTimeScale(1);
  sim->SetAnswerFault(sim::AnswerFault{});
  sim->Update([](sim::Scenario& s) { s.silent = true; });
  EXPECT_FALSE(Run([&] { zqv.OpenPort(true); })) << "a silent modem fails the init";
  EXPECT_TRUE(zqv.IsPortOpen()) << "the port itself opened";
  ExpectQuietThenRecover();
}

TEST_F(Faults, AFloodOfTextWithoutAResultCode) {
  // The dial waits for its answer behind ten megabytes, in real time however slow the build.
  ASSERT_TRUE(Open());
  std::string flood;
  flood.reserve(10 << 20);
  while (flood.size() < (10u << 20)) flood += "+FLOOD some text that never ends a result code\r";
  sim->At(sim::Anchor::Now, 0ms, sim::Action::Raw(flood));
  EXPECT_TRUE(Run([&] { zqv.Dial("5551234"); }, 60s));
  // Only the newest text before the answer is kept: the flood costs bounded memory.
  EXPECT_LE(responses.size(), 2 * TReadThread::kPendingTextLimit);
  EXPECT_NE(responses.find("+FLOOD some text"), std::string::npos);
  EXPECT_NE(responses.find("\r\nVCON\r\n"), std::string::npos);
  ExpectQuietThenRecover();
}

TEST_F(Faults, AModemThatStopsReadingDuringAPlay) {
  ASSERT_TRUE(Open());
  sim->At(sim::Anchor::TransmitStart, 50ms, sim::Action::Stall());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Run([&] { zqv.PlayFiles(file, 2000); }, 30s)) << "CONNECT came";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  zqv.Stop();
  ExpectQuietThenRecover();
}

}  // namespace
}  // namespace zqv
