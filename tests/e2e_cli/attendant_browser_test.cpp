// The attendant's page in a real browser: headless Chromium lists the calls, plays a message,
// blocks a number with the page's button (the next call from it is refused), and a request
// the page's script makes without the token is refused.

#include <signal.h>

#include <regex>

#include "tests/e2e_cli/attendant_fixture.h"
#include "tests/e2e_cli/web_driver.h"
#include "tests/voicefile/speech_like.h"

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 20;

class AttendantBrowserTest : public AttendantFixture {};

TEST_F(AttendantBrowserTest, ListsPlaysBlocksAndRefusesWithoutTheToken) {
  if (const std::string missing = WebDriver::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  StartModem(WithCallerId());
  const fs::path messages = Messages();
  auto cli = Start({"attendant", "--greeting", VoiceFile(20), "--messages", messages.string(),
                    "--web", "127.0.0.1:0"},
                   kScale);
  sim::IncomingCall bob = Call("5550000", "BOB");
  bob.keys = "1";
  bob.voice = test::SpeechLike(1.0, 5);
  CallsAfterOpen({bob, Call("5551111", "CAROL")});
  ASSERT_TRUE(cli->WaitForOut("call 2:", 30s)) << Printed(*cli);
  std::smatch url;
  const std::string err = cli->Err();
  ASSERT_TRUE(std::regex_search(err, url, std::regex("on (http://127\\.0\\.0\\.1:[0-9]+/)")))
      << err;
  const auto rows = ReadLog(messages / "calls.db");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0].file.ends_with(".wav")) << rows[0].file;
  const double seconds = double(ReadWav(rows[0].file).samples.size()) / 8000;

  WebDriver browser(Dir());
  browser.Go(url[1]);
  // Both calls, newest first, as the browser shows them.
  EXPECT_EQ(browser.Run("return Array.from(document.querySelectorAll('#calls td.caller'))"
                        ".map(c => c.textContent).join('|');"),
            "\"5551111 CAROL|5550000 BOB\"");

  // The message plays: the audio element loads the WAV and tells its length.
  const std::string duration = browser.RunAsync(R"(
      const done = arguments[arguments.length - 1];
      const a = document.querySelector('tr[data-id=")" +
                                                std::to_string(rows[0].id) + R"("] audio');
      a.addEventListener('error', () => done(-1));
      a.addEventListener('playing', () => done(a.duration));
      a.muted = true;
      a.play().catch(() => done(-2));)");
  EXPECT_NEAR(std::stod(duration), seconds, 0.05) << duration;

  // A script's POST without the token changes nothing.
  EXPECT_EQ(browser.RunAsync(R"(
      const done = arguments[arguments.length - 1];
      fetch('/block', {method: 'POST', body: new URLSearchParams({number: '5551111'})})
          .then(r => done(r.status), () => done(0));)"),
            "403");

  // The block button of BOB's row, then the page again with the number on the list, and only
  // it: the request without the token listed nothing.
  ASSERT_TRUE(browser.Click("tr[data-id=\"" + std::to_string(rows[0].id) +
                            "\"] form[action=\"/block\"] button"));
  EXPECT_EQ(browser.Run("return Array.from(document.querySelectorAll('#block-list code'))"
                        ".map(c => c.textContent).join('|');"),
            "\"5550000\"");

  modem->QueueCall(Call("5550000", "BOB"));
  ASSERT_TRUE(cli->WaitForOut("call 3:", 20s)) << Printed(*cli);
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Finish(10s), 130) << Printed(*cli);
  const auto after = ReadLog(messages / "calls.db");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2].rule, "block 5550000");
  EXPECT_EQ(after[2].action, "hangup");
}

}  // namespace
}  // namespace zqv::cli::testing
