// Notifications after each call: a webhook that takes the call as JSON, and hooks that fail,
// which are noted in the call's row while the attendant takes the next call.

#include <httplib.h>
#include <signal.h>

#include <mutex>
#include <thread>

#include "tests/e2e_cli/attendant_fixture.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;

// An HTTP server on a free loopback port that keeps the bodies POSTed to /calls.
class WebhookServer {
 public:
  WebhookServer() {
    server_.Post("/calls", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      bodies_.push_back(request.body);
      types_.push_back(request.get_header_value("Content-Type"));
      response.status = 204;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~WebhookServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/calls"; }
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> Types() {
    std::lock_guard lock(mutex_);
    return types_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> bodies_, types_;
};

class AttendantNotifyTest : public AttendantFixture {};

TEST_F(AttendantNotifyTest, WebhookGetsEachCallAsJson) {
  WebhookServer server;
  StartModem(WithCallerId());
  const fs::path messages = Messages();
  auto cli =
      Start({"attendant", "--greeting", VoiceFile(5), "--messages", messages.string(), "--block",
             "5550000", "--block", "/^\\+?1?800/", "--block", "5552222", "--webhook", server.Url()},
            kScale);
  sim::IncomingCall quoted = Call("5550000", "O\"NEIL \\ CO");
  sim::IncomingCall tollFree = Call("18005551111", "");
  // UTF-8 as it came, and a byte that starts no UTF-8 sequence.
  sim::IncomingCall accented = Call("5552222", "JOS\xC3\x89 \xE6\x9D\xB1 \xE9!");
  CallsAfterOpen({quoted, tollFree, accented});
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);

  const auto rows = ReadLog(messages / "calls.db");
  ASSERT_EQ(rows.size(), 3u);
  const auto bodies = server.Bodies();
  ASSERT_EQ(bodies.size(), 3u) << Printed(*cli);
  EXPECT_EQ(server.Types(), std::vector<std::string>(3, "application/json"));
  // The name's quote and backslash escaped; numbers as JSON numbers.
  EXPECT_NE(bodies[0].find("\"name\":\"O\\\"NEIL \\\\ CO\""), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("\"id\":" + std::to_string(rows[0].id) + ","), std::string::npos)
      << bodies[0];
  EXPECT_NE(bodies[0].find("\"rule\":\"block 5550000\""), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[1].find("\"number\":\"18005551111\""), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[1].find("\"rule\":\"block /^\\\\+?1?800/\""), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[1].find("\"action\":\"hangup\""), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[1].find("\"pages\":0}"), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[2].find("\"name\":\"JOS\xC3\x89 \xE6\x9D\xB1 \xEF\xBF\xBD!\""),
            std::string::npos)
      << bodies[2];
  for (const auto& row : rows) EXPECT_EQ(row.notifyError, "");
}

TEST_F(AttendantNotifyTest, FailedNotificationsAreNotedInTheRowAndCallsGoOn) {
  const struct {
    const char* what;
    std::vector<std::string> options;
    const char* noted;
  } cases[] = {
      {"hook exits 3", {"--hook", "HOOK3"}, "exit status 3"},
      {"hook missing", {"--hook", "/nonexistent/zqv-hook"}, "cannot run '/nonexistent/zqv-hook'"},
      // Nothing listens on port 1 of the loopback.
      {"webhook refused", {"--webhook", "http://127.0.0.1:1/calls"}, "webhook: "},
      {"webhook scheme", {"--webhook", "file:///etc/passwd"}, "webhook: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartModem(WithCallerId());
    const fs::path messages = Messages() / c.what;
    fs::create_directories(messages);
    std::vector<std::string> args = {"attendant",       "--greeting", VoiceFile(5), "--messages",
                                     messages.string(), "--block",    "/./"};
    for (const std::string& o : c.options) {
      args.push_back(o == "HOOK3" ? HookWriting(Dir() / "seen", 3) : o);
    }
    auto cli = Start(args, kScale);
    CallsAfterOpen({Call("5550000", "A"), Call("5551111", "B")});
    ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
    const auto rows = ReadLog(messages / "calls.db");
    ASSERT_EQ(rows.size(), 2u) << "the second call was taken after the failure";
    for (const auto& row : rows) {
      EXPECT_NE(row.notifyError.find(c.noted), std::string::npos) << row.notifyError;
    }
    modem.reset();
  }
}

}  // namespace
}  // namespace zqv::cli::testing
