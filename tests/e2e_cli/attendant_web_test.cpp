// The attendant's web page: the calls with their messages to play, a button that blocks the
// next call from a number, and requests refused without the page's token, from another host
// name, or for anything but a message the log names.

#include <httplib.h>
#include <signal.h>

#include <cstring>
#include <regex>

#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class AttendantWebTest : public AttendantFixture {};

TEST_F(AttendantWebTest, PageListsPlaysAndBlocks) {
  StartModem(WithCallerId());
  const fs::path messages = Messages();
  auto cli = Start({"attendant", "--greeting", VoiceFile(20), "--messages", messages.string(),
                    "--web", "127.0.0.1:0"},
                   kScale);
  sim::IncomingCall bob = Call("5550000", "<b>BOB</b>");
  bob.keys = "1";
  bob.voice = test::SpeechLike(0.6, 5);
  CallsAfterOpen({bob});
  ASSERT_TRUE(cli->WaitForOut("call 1:", 20s)) << Printed(*cli);
  std::smatch url;
  const std::string err = cli->Err();
  ASSERT_TRUE(std::regex_search(err, url, std::regex("on http://127\\.0\\.0\\.1:([0-9]+)/")))
      << err;
  httplib::Client web("127.0.0.1", std::stoi(url[1]));

  const auto rows = ReadLog(messages / "calls.db");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].file.ends_with(".wav")) << rows[0].file;
  const std::string id = std::to_string(rows[0].id);

  auto page = web.Get("/");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("5550000 &lt;b&gt;BOB&lt;/b&gt;"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("<b>BOB"), std::string::npos) << "the caller's name is escaped";
  EXPECT_NE(page->body.find("<audio controls preload=\"metadata\" src=\"/audio/" + id + "\">"),
            std::string::npos)
      << page->body;
  std::smatch token;
  ASSERT_TRUE(
      std::regex_search(page->body, token, std::regex("name=\"token\" value=\"([0-9a-f]{32})\"")));

  // The message as 16-bit PCM, as long as the one kept.
  auto audio = web.Get("/audio/" + id);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->status, 200);
  EXPECT_EQ(audio->get_header_value("Content-Type"), "audio/wav");
  const std::string& wav = audio->body;
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(wav, 20, 2), 1u) << "PCM";
  EXPECT_EQ(Le(wav, 24, 4), 8000u);
  EXPECT_EQ(Le(wav, 34, 2), 16u);
  const std::size_t samples = Le(wav, 40, 4) / 2;
  const std::size_t kept = ReadWav(rows[0].file).samples.size();
  EXPECT_NEAR(double(samples), double(kept), 320) << kept;

  // Nothing but a message the log names, by its id.
  const std::vector<std::string> elsewhere = {"/audio/99999", "/audio/..%2Fcalls.db", "/calls.db",
                                              "/audio/" + id + "/../calls.db"};
  for (const std::string& path : elsewhere) {
    auto refused = web.Get(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404) << path;
  }
  // A page another host name led to is not served.
  auto rebound = web.Get("/", {{"Host", "attacker.example:80"}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  // A change without the page's token changes nothing.
  for (const std::string& given : {std::string(), std::string(32, '0')}) {
    httplib::Params form{{"number", "5550000"}};
    if (!given.empty()) form.emplace("token", given);
    auto refused = web.Post("/block", form);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << given;
  }
  auto notNumber = web.Post("/block", httplib::Params{{"number", "/./"}, {"token", token[1]}});
  ASSERT_TRUE(notNumber);
  EXPECT_EQ(notNumber->status, 400) << "a button lists numbers, not patterns";
  auto blocked = web.Post("/block", httplib::Params{{"number", "5550000"}, {"token", token[1]}});
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->status, 303);

  modem->QueueCall(Call("5550000", "BOB"));
  ASSERT_TRUE(cli->WaitForOut("call 2:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  const auto after = ReadLog(messages / "calls.db");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].rule, "block 5550000");
  EXPECT_EQ(after[1].action, "hangup");
}

TEST_F(AttendantWebTest, OnlyALoopbackAddressIsServed) {
  StartModem(WithCallerId());
  for (const char* address : {"0.0.0.0:0", "192.0.2.1:8080", "[::]:0"}) {
    auto cli = Start({"attendant", "--greeting", VoiceFile(5), "--messages", Messages().string(),
                      "--web", address},
                     kScale);
    EXPECT_EQ(cli->Finish(10s), 2) << Printed(*cli);
    EXPECT_NE(cli->Err().find("only a loopback address"), std::string::npos) << cli->Err();
  }
  EXPECT_TRUE(modem->CommandLines().empty());
}

}  // namespace
}  // namespace zqv::cli::testing
