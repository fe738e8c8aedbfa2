#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "modemsim/session/sim_modem.h"
#include "tests/peers/efax/peer_process.h"
#include "tests/support/g3_pages.h"
#include "tests/support/temp_dir.h"

// HylaFAX, the fax server written by others, on the simulated modem in class 2.0, 1 and 1.0:
// faxgetty takes a fax call, and sendfax hands a fax to hfaxd and faxq, which send it through
// the modem. In class 1 HylaFAX runs T.30 itself against the far end's (spandsp's). Everything
// runs in a spool folder of the test's own. HylaFAX gives its spool to the fax user, so the
// tests need root.

namespace zqv::peers {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing_support::Bitmap;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at what an outside program leaves in its files until `done` holds or time runs out:
// those programs tell nothing else.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

Bitmap SmallPage() {
  Bitmap page{1728, 48, {}};
  page.bits.assign(page.RowBytes() * 48, 0);
  for (int y = 8; y < 40; ++y) {
    for (int x = 200; x < 1200; ++x) {
      if ((x / 100 + y / 16) % 2 == 0)
        page.bits[page.RowBytes() * static_cast<std::size_t>(y) + x / 8] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return page;
}

// A TCP port nobody listens on now.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// The class 1 line runs this many times faster than real time.
constexpr int kLineSpeed = 3;

// A service class and how HylaFAX is set up for it.
struct ClassCase {
  const char* name;
  // The modem configuration prototype of HylaFAX's package; empty: written here.
  const char* prototype;
  std::vector<std::string> classes;  // what the simulated class 1 modem lists
  const char* select = "";           // the command line that selects the class
  bool ecm = true;                   // the far end offers and takes error correction
};

void PrintTo(const ClassCase& c, std::ostream* os) {
  *os << c.name;
}

bool ClassOne(const ClassCase& c) {
  return c.prototype[0] != '\0';
}

class HylafaxPeer : public ::testing::TestWithParam<ClassCase> {
 protected:
  void SetUp() override {
    for (const char* program : {"faxgetty", "faxq", "hfaxd", "sendfax"}) {
      tools_.push_back(FindProgram(program).value_or(fs::path()));
      if (tools_.back().empty())
        GTEST_SKIP() << program << " is not installed (hylafax-server, hylafax-client)";
    }
    const passwd* fax = ::getpwnam("uucp");
    if (::geteuid() != 0 || fax == nullptr)
      GTEST_SKIP() << "HylaFAX gives its spool to the fax user (uucp): the test needs root";
    for (const char* file : {"setup.cache", "setup.modem", "typerules", "pagesizes", "dialrules",
                             "hfaxd.conf", "cover.templ", "faxcover.ps", "lutRS18.pcf"}) {
      if (fs::exists(fs::path("/etc/hylafax") / file))
        fs::copy_file(fs::path("/etc/hylafax") / file, Spool() / "etc" / file);
    }
    if (!fs::exists(Spool() / "etc/setup.cache"))
      GTEST_SKIP() << "no /etc/hylafax/setup.cache: HylaFAX is not set up (faxsetup)";
    if (ClassOne(GetParam())) {
      prototype_ = FileText(fs::path(kPrototypes) / GetParam().prototype);
      if (prototype_.empty())
        GTEST_SKIP() << "no " << kPrototypes << "/" << GetParam().prototype << " (hylafax-server)";
      scenario_.class1.classes = GetParam().classes;
      scenario_.class1.lineSpeed = kLineSpeed;
      scenario_.class1.ecm = GetParam().ecm;
      scenario_.class1.receiveFile = dir_.Path() / "far.tif";
      // The page a class 1 far end sends when faxgetty answers.
      scenario_.class1.sendFile = dir_.Path() / "far-send.tif";
      testing_support::WriteG3Tiff(scenario_.class1.sendFile, {SmallPage()});
    }
    uid_ = fax->pw_uid;
    gid_ = fax->pw_gid;
    scenario_.faxPaced = true;
    scenario_.faxTimeScale = 0.1;
    scenario_.faxDial.delay = 20ms;
    scenario_.answer.delay = 20ms;
    modem_.emplace(scenario_);
    device_ = modem_->DevicePath().substr(5);  // faxgetty takes it below /dev
    deviceId_ = device_;
    for (char& c : deviceId_) c = c == '/' ? '_' : c;
    BuildSpool();
  }

  fs::path Spool() {
    const fs::path spool = dir_.Path() / "spool";
    if (!fs::exists(spool)) {
      for (const char* sub : {"etc", "recvq", "sendq", "doneq", "docq", "log", "info", "status",
                              "tmp", "pollq", "archive", "client", "config", "dev"})
        fs::create_directories(spool / sub);
    }
    return spool;
  }

  void BuildSpool() {
    const fs::path etc = Spool() / "etc";
    std::ofstream(etc / "config") << "LogFacility: daemon\nCountryCode: 1\nAreaCode: 555\n"
                                     "LongDistancePrefix: 1\nInternationalPrefix: 011\n";
    std::ofstream(etc / ("config." + deviceId_))
        << "CountryCode: 1\nAreaCode: 555\nFAXNumber: +1.555.0123\nLongDistancePrefix: 1\n"
           "InternationalPrefix: 011\nLocalIdentifier: \"+1 555 0123\"\n"
           "SessionTracing: 0xFFF\nLogFileMode: 0644\nRecvFileMode: 0644\n"
           "RingsBeforeAnswer: 1\nUUCPLockDir: "
        << (Spool() / "tmp").string()
        << "\nModemRate: 38400\nModemFlowControl: xonxoff\nModemResetCmds: \"\"\n"
           "ModemResetDelay: 100\nModemSoftResetCmdDelay: 100\nModemDTRDropDelay: 100\n"
        << (ClassOne(GetParam()) ? prototype_ : "ModemType: Class2.0\nClass2Cmd: AT+FCLASS=2.0\n");
    std::ofstream(etc / "hosts.hfaxd") << "127.0.0.1\nlocalhost\n";
    fs::permissions(etc / "hosts.hfaxd", fs::perms::owner_read | fs::perms::owner_write);
    // The scripts faxgetty runs once a fax came in, from the installed spool.
    if (fs::exists("/var/spool/hylafax/bin"))
      fs::copy("/var/spool/hylafax/bin", Spool() / "bin", fs::copy_options::recursive);
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ASSERT_EQ(::chown(Spool().c_str(), uid_, gid_), 0);
    for (const auto& entry : fs::recursive_directory_iterator(Spool()))
      ASSERT_EQ(::lchown(entry.path().c_str(), uid_, gid_), 0) << entry.path();
  }

  std::unique_ptr<PeerProcess> Start(const std::string& name, std::vector<std::string> args) {
    return std::make_unique<PeerProcess>(args, dir_.Path() / (name + ".out"),
                                         dir_.Path() / (name + ".err"));
  }

  // faxgetty on the modem, once it reports the modem ready.
  void StartFaxgetty() {
    faxgetty_ = Start("faxgetty", {tools_[0].string(), "-q", Spool().string(), device_});
    ASSERT_TRUE(WaitFor(
        [&] { return FileText(Spool() / "status" / deviceId_).find("idle") != std::string::npos; },
        30s))
        << "faxgetty did not make the modem ready: " << FileText(Spool() / "status" / deviceId_);
  }

  // In class 1, that HylaFAX ran the case's class.
  void ExpectClassSelected() {
    if (!ClassOne(GetParam())) return;
    const auto lines = modem_->CommandLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().select), lines.end())
        << ::testing::PrintToString(lines);
  }

  std::string TransferLog() { return FileText(Spool() / "log/xferfaxlog"); }

  // The session log of the last call, for a failure's message.
  std::string SessionLog() {
    std::string last;
    if (fs::exists(Spool() / "log"))
      for (const auto& entry : fs::directory_iterator(Spool() / "log"))
        if (entry.path().filename().string().starts_with("c")) last = FileText(entry.path());
    return last;
  }

  static constexpr const char* kPrototypes = "/var/spool/hylafax/config";

  std::vector<fs::path> tools_;
  testing_support::TempDir dir_{"zqv-hylafax"};
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  sim::Scenario scenario_;
  std::optional<sim::SimModem> modem_;
  std::string device_;
  std::string deviceId_;
  std::unique_ptr<PeerProcess> faxgetty_;
  std::string prototype_;
};

TEST_P(HylafaxPeer, FaxgettyReceivesAFaxCallPixelForPixel) {
  const Bitmap page = SmallPage();
  StartFaxgetty();
  sim::IncomingCall call;
  call.after = 0ms;
  call.rings = 10;
  call.ringInterval = 500ms;
  call.faxPages = {sim::FaxCallPage{testing_support::CodePages({page}).at(0), false}};
  call.faxId = "+1 555 0100";
  modem_->QueueCall(call);
  ASSERT_TRUE(WaitFor([&] { return TransferLog().find("RECV") != std::string::npos; }, 30s))
      << FileText(dir_.Path() / "faxgetty.err") << SessionLog();
  const std::string log = TransferLog();
  const std::string id = ClassOne(GetParam()) ? scenario_.class1.farId : call.faxId;
  EXPECT_NE(log.find("\"" + id + "\""), std::string::npos) << log;
  fs::path received;
  for (const auto& entry : fs::directory_iterator(Spool() / "recvq"))
    if (entry.path().extension() == ".tif") received = entry.path();
  ASSERT_FALSE(received.empty());
  const auto pages = testing_support::DecodeTiff(received);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0] == page) << "the received page differs from the caller's";
  ExpectClassSelected();
  if (ClassOne(GetParam())) {
    // The far end took faxgetty's id and ended the call as a success.
    ASSERT_TRUE(modem_->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    const sim::Class1Call far = modem_->Snapshot().class1Calls[0];
    EXPECT_EQ(far.completion, 0) << far.completionText;
    EXPECT_EQ(far.remoteId, "+1 555 0123");
  }
}

TEST_P(HylafaxPeer, SendfaxSendsAFaxThroughFaxqAndTheModem) {
  const int port = FreePort();
  ASSERT_NE(port, 0);
  auto faxq = Start("faxq", {tools_[1].string(), "-D", "-q", Spool().string()});
  auto hfaxd = Start(
      "hfaxd", {tools_[2].string(), "-d", "-q", Spool().string(), "-i", std::to_string(port)});
  StartFaxgetty();
  testing_support::WriteG3Tiff(dir_.Path() / "page.tif", {SmallPage()});
  auto sendfax =
      Start("sendfax", {tools_[3].string(), "-h", "localhost:" + std::to_string(port), "-n", "-m",
                        "-d", "5551234", (dir_.Path() / "page.tif").string()});
  ASSERT_EQ(sendfax->Wait(30s), 0) << FileText(dir_.Path() / "sendfax.err");
  ASSERT_TRUE(WaitFor([&] { return TransferLog().find("SEND") != std::string::npos; }, 60s))
      << TransferLog() << SessionLog();
  // The transfer log's line: tab-separated, the far end's id ninth, the pages eleventh and the
  // reason for a failure fourteenth.
  const std::string log = TransferLog();
  const auto at = log.find("\tSEND\t");
  std::vector<std::string> fields;
  std::string field;
  for (const char c : log.substr(log.rfind('\n', at) + 1)) {
    if (c == '\n') break;
    if (c == '\t') {
      fields.push_back(std::exchange(field, {}));
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  ASSERT_GE(fields.size(), 14u) << log;
  EXPECT_EQ(fields[8], "\"+1 555 0199\"") << log;
  EXPECT_EQ(fields[10], "1") << log;
  EXPECT_EQ(fields[13], "\"\"") << log << SessionLog();
  ExpectClassSelected();
  if (ClassOne(GetParam())) {
    ASSERT_TRUE(modem_->WaitUntil(
        [](const sim::Recording& r) { return !r.class1Calls.empty() && r.class1Calls[0].ended; },
        10s));
    const sim::Class1Call call = modem_->Snapshot().class1Calls[0];
    EXPECT_EQ(call.completion, 0) << call.completionText;
    EXPECT_EQ(call.pagesReceived, 1);
    const auto pages = testing_support::DecodeTiff(dir_.Path() / "far.tif");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0] == SmallPage()) << "the far end's page differs from the one sent";
    return;
  }
  const sim::Recording r = modem_->Snapshot();
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(r.pages[0].ended);
  EXPECT_EQ(r.pages[0].endCode, '.');
}

INSTANTIATE_TEST_SUITE_P(
    Classes, HylafaxPeer,
    ::testing::Values(
        ClassCase{"Class20", "", {}},
        ClassCase{"Class1", "class1", {"0", "1", "8"}, "AT+FCLASS=1\r"},
        ClassCase{"Class10", "class1.0", {"0", "1", "1.0", "8"}, "AT+FCLASS=1.0\r"},
        ClassCase{"Class1WithoutEcm", "class1", {"0", "1", "1.0", "8"}, "AT+FCLASS=1\r", false}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zqv::peers
