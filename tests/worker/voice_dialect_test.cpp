// Opens in the ITU voice set and Auto, and the set's data phases, against a scripted peer: the
// exact bytes the worker sends and how it reads each answer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/worker_fixture.h"
#include "zqv/link/read_thread.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::WorkerFixture;

constexpr const char* kOk = "\r\nOK\r\n";
constexpr const char* kError = "\r\nERROR\r\n";
constexpr const char* kListing =
    "\r\n1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)\r\n"
    "130,\"ULAW\",8,0,(8000),(0),(0)\r\n"
    "132,\"IMA ADPCM\",4,0,(8000),(0),(0)\r\n"
    "\r\nOK\r\n";

class VoiceDialect : public WorkerFixture {
 protected:
  void SetUp() override {
    SetTimeScale(10);  // a silent probe or command costs 100 ms, not a second
    Start();
  }

  // Answers each expected command line in turn; stops at the first that does not come.
  void Exchange(const std::vector<std::pair<std::string, std::string>>& script) {
    for (const auto& [command, answer] : script) {
      ASSERT_EQ(NextCommand(), command + "\r");
      if (!answer.empty()) peer.Send(answer);
    }
  }

  bool Open(TDialect dialect, const std::vector<std::pair<std::string, std::string>>& script) {
    worker.Post(worker_queue::UM_INIT, {.dialect = dialect});
    Exchange(script);
    EXPECT_TRUE(AwaitComplete());
    return completion.result;
  }

  void OpenV253() {
    worker.SetInitString("ATE1Q0V1");
    ASSERT_TRUE(Open(TDialect::V253, {{"ATE1Q0V1", kOk},
                                      {"AT+FCLASS=8", kOk},
                                      {"AT+VSM=?", kListing},
                                      {"AT+VSM=132,8000", kOk},
                                      {"AT+VCID=1", kOk}}));
  }
};

TEST_F(VoiceDialect, V253OpenSetsVoiceClassAndTheBestListedCodec) {
  OpenV253();
  EXPECT_EQ(worker.ActiveDialect(), TDialect::V253);
  EXPECT_EQ(worker.VoiceCodec(), VoiceCodecKind::ImaAdpcm);
  EXPECT_EQ(peer.ReadFor(50ms), "") << "nothing after the caller-ID setting";
}

TEST_F(VoiceDialect, V253OpenReplacesTheDefaultInitStringOnly) {
  worker.SetInitString(std::string(kHashInitString));
  ASSERT_TRUE(Open(TDialect::V253, {{std::string(kV253InitString), kOk},
                                    {"AT+FCLASS=8", kOk},
                                    {"AT+VSM=?", kListing},
                                    {"AT+VSM=132,8000", kOk},
                                    {"AT+VCID=1", kOk}}));
}

TEST_F(VoiceDialect, V253OpenFailsOnAStepTheModemRefusesAndNamesIt) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> script;
    std::string errorText;
  };
  // A host's own "#" init string goes out as it is, and the ITU modem refuses it.
  const std::vector<Case> cases = {
      {{{"ATM0&H1&R2&I0#CLS=8#VLS=0", kError}},
       "The modem refused ATM0&H1&R2&I0#CLS=8#VLS=0: ERROR"},
      {{{"ATX4", kOk}, {"AT+FCLASS=8", kError}}, "The modem refused AT+FCLASS=8: ERROR"},
      {{{"ATX4", kOk}, {"AT+FCLASS=8", kOk}, {"AT+VSM=?", ""}},
       "The modem did not answer AT+VSM=?"},
      {{{"ATX4", kOk},
        {"AT+FCLASS=8", kOk},
        {"AT+VSM=?",
         "\r\n2,\"CELP\",0,0,(8000),(0),(0)\r\n5,\"ULAW\",8,0,(11025),(0),(0)\r\n"
         "\r\nOK\r\n"}},
       "The modem offers no voice codec the host can code at 8000 Hz (CELP, ULAW)"},
  };
  for (const Case& c : cases) {
    worker.SetInitString(c.script.front().first);
    EXPECT_FALSE(Open(TDialect::V253, c.script)) << c.errorText;
    EXPECT_EQ(completion.errorText, c.errorText);
    EXPECT_EQ(peer.ReadFor(30ms), "") << "nothing after the failed step";
  }
}

TEST_F(VoiceDialect, ARefusedCallerIdSettingLeavesTheOpenGood) {
  worker.SetInitString("ATE1Q0V1");
  EXPECT_TRUE(Open(TDialect::V253, {{"ATE1Q0V1", kOk},
                                    {"AT+FCLASS=8", kOk},
                                    {"AT+VSM=?", kListing},
                                    {"AT+VSM=132,8000", kOk},
                                    {"AT+VCID=1", kError}}));
}

TEST_F(VoiceDialect, AutoProbesTheHashSetFirstThenTheItuSet) {
  worker.SetInitString("ATZ");
  // A "#" modem: one probe, then the open as the "#" set has it.
  ASSERT_TRUE(Open(TDialect::Auto, {{"AT#CLS=?", "\r\n0,2,2.0,8\r\n\r\nOK\r\n"}, {"ATZ", kOk}}));
  EXPECT_EQ(worker.ActiveDialect(), TDialect::Hash);
  EXPECT_EQ(peer.ReadFor(30ms), "");

  worker.SetInitString("ATE1Q0V1");
  ASSERT_TRUE(Open(TDialect::Auto, {{"AT#CLS=?", kError},
                                    {"AT+FCLASS=?", "\r\n0,1,8\r\n\r\nOK\r\n"},
                                    {"ATE1Q0V1", kOk},
                                    {"AT+FCLASS=8", kOk},
                                    {"AT+VSM=?", kListing},
                                    {"AT+VSM=132,8000", kOk},
                                    {"AT+VCID=1", kOk}}));
  EXPECT_EQ(worker.ActiveDialect(), TDialect::V253);
}

TEST_F(VoiceDialect, AutoFailsOnAModemWithoutVoiceClass) {
  worker.SetInitString("ATZ");
  EXPECT_FALSE(
      Open(TDialect::Auto, {{"AT#CLS=?", kError}, {"AT+FCLASS=?", "\r\n0,1,2\r\n\r\nOK\r\n"}}));
  EXPECT_EQ(completion.errorText,
            "The modem has no voice class (AT#CLS=? and AT+FCLASS=? list no class 8)");
  EXPECT_EQ(peer.ReadFor(30ms), "") << "no init string is sent";
}

TEST_F(VoiceDialect, AutoOnAHashModemFailsOnARefusedInitStringAsHashDoesNot) {
  worker.SetInitString("ATQ9");
  EXPECT_FALSE(Open(TDialect::Auto, {{"AT#CLS=?", "\r\n0,8\r\n\r\nOK\r\n"}, {"ATQ9", kError}}));
  EXPECT_EQ(completion.errorText, "The modem refused ATQ9: ERROR");
  EXPECT_TRUE(Open(TDialect::Hash, {{"ATQ9", kError}})) << "the seed's rule: any answer counts";
}

TEST_F(VoiceDialect, V253PlayEndsWithOkAndRecordIsEndedWithDleBang) {
  OpenV253();
  TMemoryStream voice;  // one voice data frame of silence
  const std::uint8_t frame[38] = {0xFE, 0xFE};
  voice.Write(frame, sizeof frame);
  worker.SetTransmitData(voice);
  worker.Post(worker_queue::UM_PLAY, {.timeout = 30000});
  EXPECT_EQ(NextCommand(), "AT+VTX\r");
  peer.Send("\r\nCONNECT\r\n");
  // 160 samples of IMA ADPCM are 80 bytes; then DLE ETX.
  const std::optional<std::string> wire = peer.ReadUntil("\x10\x03", 5s);
  ASSERT_TRUE(wire);
  EXPECT_GE(wire->size(), 80u + 2);
  EXPECT_LE(wire->size(), 2 * 80u + 2) << "80 bytes, a DLE doubled at most";
  peer.Send(kOk);
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
  EXPECT_EQ(worker.LastResponse(), "") << "OK ended the play: no second wait read anything";

  worker.Post(worker_queue::UM_RECORD, {.timeout = 0});
  EXPECT_EQ(NextCommand(), "AT+VRX\r");
  peer.Send("\r\nCONNECT\r\n");
  EXPECT_EQ(peer.ReadExactly(2, 5s).value_or("<timeout>"), "\x10!");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete());
  EXPECT_TRUE(completion.result);
}

TEST_F(VoiceDialect, V253KeysAreDigitsAndEventsKeepTheirEffects) {
  OpenV253();
  for (const std::string codes : {"sq12#", "/1~/2~/#~"}) {
    worker.Post(worker_queue::UM_GETDTMF, {.timeout = 10000, .maxDigits = 3, .endOfInput = "\xFF"});
    std::string wire;
    for (char c : codes) wire += std::string("\x10") + c;
    peer.Send(wire);
    ASSERT_TRUE(AwaitComplete());
    EXPECT_TRUE(completion.result) << codes;
    EXPECT_EQ(worker.TakeDigits(), "12#") << codes;
  }

  // Silence ends the slice a record waits in (far sooner than its limit); it is no key.
  worker.Post(worker_queue::UM_RECORD, {.timeout = 300000});
  EXPECT_EQ(NextCommand(), "AT+VRX\r");
  peer.Send("\r\nCONNECT\r\nvoice");
  std::this_thread::sleep_for(50ms);  // the record takes the codes that come after CONNECT
  peer.Send("\x10s");
  EXPECT_EQ(peer.ReadExactly(2, 5s).value_or("<timeout>"), "\x10!");
  peer.Send("\x10\x03\r\nOK\r\n");
  ASSERT_TRUE(AwaitComplete(5s));
  EXPECT_EQ(worker.TakeDigits(), "");
}

}  // namespace
}  // namespace zqv
