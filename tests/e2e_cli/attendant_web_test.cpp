// The attendant's web page: the calls with their messages to play, a button that blocks the
// next call from a number, and requests refused without the page's token, from another host
// name, or for anything but a message the log names.

#include <httplib.h>
#include <signal.h>

#include <cstring>
#include <regex>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/support/g3_pages.h"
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

std::uint32_t Be(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class AttendantWebTest : public AttendantFixture {
 protected:
  // The page's port, from the note the attendant printed.
  static int PagePort(const CliProcess& cli) {
    std::smatch url;
    const std::string err = cli.Err();
    if (!std::regex_search(err, url, std::regex("on http://127\\.0\\.0\\.1:([0-9]+)/"))) return 0;
    return std::stoi(url[1]);
  }
  static std::string TokenOf(const std::string& page) {
    std::smatch token;
    if (!std::regex_search(page, token, std::regex("name=\"token\" value=\"([0-9a-f]{32})\""))) {
      return "";
    }
    return token[1];
  }
};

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

TEST_F(AttendantWebTest, FaxesShowAsPdfAndPicturesListsAreEditedAndCallsDeleted) {
  using testing_support::PatternPage;
  const fs::path source = Dir() / "source.tif";
  testing_support::WriteG3Tiff(source, {PatternPage(2, 60), PatternPage(6, 45)});
  StartModem(WithCallerId());
  const fs::path messages = Messages();
  auto cli = Start({"attendant", "--greeting", VoiceFile(20), "--messages", messages.string(),
                    "--web", "127.0.0.1:0"},
                   kScale);
  sim::IncomingCall fax = Call("5550100", "");
  fax.voice = std::vector<std::int16_t>{};
  fax.endCode = 0;
  fax.faxPages = sim::LoadFaxCallPages(source);
  sim::IncomingCall bob = Call("5550000", "BOB");
  bob.keys = "1";
  bob.voice = test::SpeechLike(0.6, 5);
  CallsAfterOpen({fax, bob});
  ASSERT_TRUE(cli->WaitForOut("call 2:", 30s)) << Printed(*cli);
  httplib::Client web("127.0.0.1", PagePort(*cli));
  const auto rows = ReadLog(messages / "calls.db");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].action, "fax");
  ASSERT_TRUE(rows[1].file.ends_with(".wav")) << rows[1].file;
  const std::string faxId = std::to_string(rows[0].id), wavId = std::to_string(rows[1].id);

  auto page = web.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<a href=\"/fax/" + faxId + ".pdf\">PDF</a>"), std::string::npos)
      << page->body;
  for (const char* n : {"1", "2"}) {
    EXPECT_NE(page->body.find("src=\"/fax/" + faxId + "/" + n + ".png\""), std::string::npos);
  }
  const std::string token = TokenOf(page->body);
  ASSERT_FALSE(token.empty());

  auto pdf = web.Get("/fax/" + faxId + ".pdf");
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->status, 200);
  EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf->body.starts_with("%PDF-")) << pdf->body.substr(0, 16);
  EXPECT_NE(pdf->body.find("/Count 2"), std::string::npos);
  // A quarter of the page's 1728 dots across, its 45 rows scaled alike.
  auto png = web.Get("/fax/" + faxId + "/2.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  ASSERT_GT(png->body.size(), 24u);
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
  EXPECT_EQ(Be(png->body, 16), 432u);
  EXPECT_GT(Be(png->body, 20), 0u);
  EXPECT_LE(Be(png->body, 20), 45u / 2);
  // Nothing but what a row names, as what it is.
  for (const std::string& path :
       std::vector<std::string>{"/fax/" + faxId + "/3.png", "/fax/" + faxId + "/0.png",
                                "/fax/" + wavId + ".pdf", "/audio/" + faxId, "/fax/99999.pdf"}) {
    auto refused = web.Get(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404) << path;
  }

  // Changes: each needs the token, and the list takes what the rules take.
  const struct {
    const char* path;
    httplib::Params form;
    bool token;
    int status;
  } changes[] = {
      {"/list", {{"list", "block"}, {"entry", "/SALES/"}}, false, 403},
      {"/list", {{"list", "block"}, {"entry", "/[/"}}, true, 400},
      {"/list", {{"list", "other"}, {"entry", "555"}}, true, 400},
      {"/list", {{"list", "allow"}, {"entry", "555*"}}, true, 303},
      {"/list", {{"list", "block"}, {"entry", "/SALES/"}}, true, 303},
      {"/unlist", {{"list", "allow"}, {"entry", "555*"}}, false, 403},
      {"/unlist", {{"list", "allow"}, {"entry", "555*"}}, true, 303},
      {"/delete", {{"id", wavId}}, false, 403},
      {"/delete", {{"id", "99999"}}, true, 400},
      {"/delete", {{"id", wavId}}, true, 303},
  };
  for (const auto& c : changes) {
    httplib::Params form = c.form;
    if (c.token) form.emplace("token", token);
    auto answer = web.Post(c.path, form);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.path << " " << c.form.begin()->second;
  }
  page = web.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<code>/SALES/</code>"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("<code>555*</code>"), std::string::npos) << page->body;
  // The deleted call is gone with its message; the fax stays.
  EXPECT_FALSE(fs::exists(rows[1].file));
  EXPECT_TRUE(fs::exists(rows[0].file));
  EXPECT_EQ(page->body.find("data-id=\"" + wavId + "\""), std::string::npos);

  // The list entry decides the next call.
  sim::IncomingCall sales = Call("5557777", "ACME SALES");
  sales.voice = std::vector<std::int16_t>{};
  modem->QueueCall(sales);
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  const auto after = ReadLog(messages / "calls.db");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].id, rows[0].id);
  EXPECT_EQ(after[1].rule, "block /SALES/");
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
