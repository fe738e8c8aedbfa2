// Calls coming in through the component: caller ID at the ring, answering, and records kept as
// WAV files.

#include <gsm.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "modemsim/fax/fax_call_pages.h"
#include "modemsim/voice/voice_frames.h"
#include "tests/support/call_fixture.h"
#include "tests/support/correlation.h"
#include "tests/support/files_in.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"
#include "tests/support/pump_until.h"
#include "tests/support/ringing_call.h"
#include "tests/support/sim_printers.h"
#include "tests/voicefile/speech_like.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;
using testing_support::CallFixture;
using testing_support::Correlation;
using testing_support::FilesIn;
using testing_support::PatternPage;
namespace fs = std::filesystem;

// A WAV49 file decoded by libgsm itself, block by block.
std::vector<std::int16_t> DecodeGsmWav(const fs::path& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file.string());
  ExtractRiffData(stream);
  gsm g = gsm_create();
  int wav49 = 1;
  gsm_option(g, GSM_OPT_WAV49, &wav49);
  std::vector<std::int16_t> samples;
  for (std::size_t off = 0; off + 65 <= stream.Size(); off += 65) {
    gsm_signal out[160];
    gsm_decode(g, const_cast<gsm_byte*>(stream.Data() + off), out);
    samples.insert(samples.end(), out, out + 160);
    gsm_decode(g, const_cast<gsm_byte*>(stream.Data() + off + 33), out);
    samples.insert(samples.end(), out, out + 160);
  }
  gsm_destroy(g);
  return samples;
}

// Each test runs with the "#" set (GSM voice data as it came) and the ITU set (the modem's
// codec, coded to GSM for the file).
class IncomingCall : public CallFixture, public ::testing::WithParamInterface<sim::Dialect> {
 protected:
  static sim::Scenario Scenario() {
    sim::Scenario s;
    s.framePeriod = std::chrono::microseconds(2000);
    s.callerIdOn = true;
    s.dialect = GetParam();
    return s;
  }
  static bool Hash() { return GetParam() == sim::Dialect::Hash; }
  IncomingCall() : CallFixture(Scenario()) {
    if (!Hash()) {
      zqv.SetDialect(TDialect::V253);
      zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
    }
    zqv.SetOnRing([this](TObject*) {
      rings.push_back({zqv.CallerNumber(), zqv.CallerName(), zqv.CallerTime()});
    });
  }
  void SetUp() override {
    ASSERT_TRUE(Open()) << zqv.ErrorText();
    ASSERT_EQ(zqv.ActiveDialect(), Hash() ? TDialect::Hash : TDialect::V253);
  }

  static sim::IncomingCall Call(std::string number, std::string name,
                                sim::CallerIdForm form = sim::CallerIdForm::Compact) {
    return testing_support::RingingCall(std::move(number), std::move(name), form, 1ms);
  }
  // Pumps until `count` rings have reached OnRing.
  bool WaitForRings(std::size_t count) {
    return testing_support::PumpUntil([&] { return rings.size() >= count; }, 5s);
  }
  // A fax machine calling with these pages; taken as a voice call it is silent but for its
  // calling tone, which comes `after` into the call and then so often that it also falls
  // between two requests.
  sim::IncomingCall FaxCall(const std::vector<Bitmap>& pages, std::chrono::milliseconds after) {
    const fs::path source = dir / "source.tif";
    testing_support::WriteG3Tiff(source, pages);
    sim::IncomingCall call = Call("5550100", "");
    call.voice = std::vector<std::int16_t>{};
    call.endCode = 0;
    call.faxPages = sim::LoadFaxCallPages(source);
    call.callingToneAfter = after;
    call.callingToneGap = 5ms;
    return call;
  }
  // Rings, answers and records the caller into `file`.
  bool AnswerAndRecord(const sim::IncomingCall& call, const fs::path& file,
                       std::int32_t timeout = 20000) {
    sim->QueueCall(call);
    if (!WaitForRings(static_cast<std::size_t>(call.rings))) return false;
    if (!Run([&] { zqv.Answer(); })) return false;
    return Run([&] { zqv.RecordFile(file.string(), timeout); });
  }

  struct Ring {
    std::string number, name, time;
    bool operator==(const Ring&) const = default;
  };
  std::vector<Ring> rings;
  // A folder of this test's own, so that it sees only its own files.
  const fs::path dir = [] {
    const fs::path d = fs::path(testing_support::PrivateFilesDir()) /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(d);
    return d;
  }();
};

TEST_P(IncomingCall, CallerIdFromEitherFormHoldsFromTheRingAfterItsLines) {
  for (const auto form : {sim::CallerIdForm::Compact, sim::CallerIdForm::Spaced}) {
    rings.clear();
    sim->QueueCall(Call("5551234", "ALICE", form));
    ASSERT_TRUE(WaitForRings(3));
    // The lines come after the first RING, so the first OnRing knows nothing yet.
    EXPECT_EQ(rings[0], (Ring{"", "", ""}));
    EXPECT_EQ(rings[1], (Ring{"5551234", "ALICE", "1222 1015"}));
    EXPECT_EQ(rings[2], rings[1]);
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
    EXPECT_EQ(zqv.CallerNumber(), "");
    EXPECT_EQ(zqv.CallerName(), "");
    EXPECT_EQ(zqv.CallerTime(), "");
  }
}

TEST_P(IncomingCall, ANewCallWithoutCallerIdIsNotTheLastCaller) {
  SetTimeScale(50);  // the pause that tells two calls apart, on the layer's clock
  sim::IncomingCall first = Call("5551234", "ALICE");
  sim::IncomingCall second = Call("", "", sim::CallerIdForm::None);
  second.after = 400ms;  // after the first caller gave up unanswered
  sim->QueueCall(first);
  sim->QueueCall(second);
  ASSERT_TRUE(WaitForRings(6));
  EXPECT_EQ(rings[2].number, "5551234");
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(rings[i], (Ring{"", "", ""})) << i;
}

TEST_P(IncomingCall, AWithheldNumberIsItsMarker) {
  sim->QueueCall(Call("P", ""));
  ASSERT_TRUE(WaitForRings(2));
  EXPECT_EQ(rings[1], (Ring{"P", "", "1222 1015"}));
}

TEST_P(IncomingCall, TheRecordIsWhatTheCallerSaid) {
  const std::vector<std::int16_t> speech = test::SpeechLike(1.6, 21);
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = speech;
  const fs::path file = fs::path(dir) / "msg.wav";
  ASSERT_TRUE(AnswerAndRecord(call, file)) << zqv.ErrorText();
  EXPECT_EQ(completions, (std::vector<std::int32_t>{opOpen, opAnswer, opRecord}));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"msg.wav"});
  // libgsm decodes the file as the caller's speech; with GSM on the line, frame for frame.
  const std::vector<std::int16_t> heard = DecodeGsmWav(file);
  ASSERT_GE(heard.size(), speech.size());
  if (Hash()) {
    const std::vector<std::int16_t> sent = sim::DecodeFrames(sim::EncodeFrames(speech));
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), heard.begin()));
  }
  EXPECT_GT(Correlation(heard, speech), 0.5);
  // What follows the speech is the little silence before the busy tone, and the filling.
  EXPECT_LE(heard.size() - speech.size(), 6 * 160u);
  EXPECT_TRUE(zqv.FarEndHungUp()) << "the busy tone ended it";
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  EXPECT_FALSE(zqv.FarEndHungUp());
}

TEST_P(IncomingCall, ARecordEndedEarlyKeepsWhatCame) {
  const std::vector<std::int16_t> speech = test::SpeechLike(4.0, 22);
  const sim::IncomingCall base = [&] {
    sim::IncomingCall call = Call("5551234", "ALICE");
    call.voice = speech;
    return call;
  }();
  struct Case {
    const char* what;
    char endCode;
    bool stop;
  };
  for (const Case& c :
       {Case{"silence", 's', false}, Case{"busy tone", 'b', false}, Case{"Stop", 0, true}}) {
    const fs::path file = fs::path(dir) / (std::string(c.what) + ".wav");
    sim::IncomingCall call = base;
    call.endCode = c.endCode;
    sim->QueueCall(call);
    ASSERT_TRUE(WaitForRings(rings.size() + 3)) << c.what;
    ASSERT_TRUE(Run([&] { zqv.Answer(); })) << c.what;
    const std::size_t receivesBefore = sim->Snapshot().receives.size();
    const std::size_t before = completions.size();
    zqv.RecordFile(file.string(), 20000);
    if (c.stop) {
      // Stop once a second of voice (50 frames) has gone out on this record.
      const auto spoke = [&] {
        const sim::Recording r = sim->Snapshot();
        return r.receives.size() > receivesBefore && r.receives.back().framesSent >= 50;
      };
      while (!spoke()) {
        if (WaitMessage(5)) ProcessMessages();
      }
      zqv.Stop();
    }
    while (completions.size() == before) {
      if (WaitMessage(1000)) ProcessMessages();
    }
    ASSERT_EQ(zqv.LastError(), 0) << c.what << ": " << zqv.ErrorText();
    const std::vector<std::int16_t> heard = DecodeGsmWav(file);
    if (c.stop) {
      EXPECT_GE(heard.size(), 50 * 160u) << c.what;
      EXPECT_LT(heard.size(), speech.size()) << c.what;
    } else {
      EXPECT_GE(heard.size(), speech.size()) << c.what;
    }
    const std::size_t n = std::min(heard.size(), speech.size());
    EXPECT_GT(Correlation(std::span(heard).first(n), std::span(speech).first(n)), 0.5) << c.what;
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
}

TEST_P(IncomingCall, ARecordIntoAFolderItCannotWriteFailsAndLeavesNothing) {
  sim::IncomingCall call = Call("5551234", "ALICE");
  call.voice = test::SpeechLike(0.4, 23);
  const fs::path file = fs::path(dir) / "absent" / "msg.wav";
  EXPECT_FALSE(AnswerAndRecord(call, file));
  EXPECT_EQ(completions.back(), opRecord);
  EXPECT_NE(zqv.ErrorText().find("Cannot write '" + file.string() + "'"), std::string::npos)
      << zqv.ErrorText();
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_P(IncomingCall, ACallingToneDuringAVoiceRequestSaysAFaxMachineCalls) {
  sim::IncomingCall keysC = Call("5551234", "ALICE");
  keysC.keys = "C";  // the key C, not the tone
  keysC.endCode = 0;
  const struct {
    const char* what;
    sim::IncomingCall call;
    std::function<void()> request;
    bool faxCalling;
  } cases[] = {
      {"play", FaxCall({PatternPage(1, 8)}, 20ms),
       [&] { zqv.PlayFiles(Sample("greeting.wav"), 60000); }, true},
      {"record", FaxCall({PatternPage(1, 8)}, 20ms),
       [&] { zqv.RecordFile((dir / "msg.wav").string(), 20000); }, true},
      {"digit wait", FaxCall({PatternPage(1, 8)}, 20ms), [&] { zqv.WaitDTMF(1, 300); }, true},
      // After fax callers hung up on while they still sounded their tone: none of it is this
      // call's.
      {"a voice caller's key C", keysC, [&] { zqv.WaitDTMF(1, 2000); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim->QueueCall(c.call);
    ASSERT_TRUE(WaitForRings(rings.size() + 3));
    ASSERT_TRUE(Run([&] { zqv.Answer(); }));
    EXPECT_FALSE(zqv.FaxCalling());
    Run(c.request);
    EXPECT_EQ(zqv.FaxCalling(), c.faxCalling);
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
    EXPECT_FALSE(zqv.FaxCalling());
    zqv.GetDTMF();
  }
}

TEST_P(IncomingCall, AFaxAnswerTakesTheCallersPagesOnTheVoiceCall) {
  const std::vector<Bitmap> pages = {PatternPage(2, 60), PatternPage(6, 45)};
  // The tone comes during the greeting, or only once the record after it runs.
  for (const bool inRecord : {false, true}) {
    SCOPED_TRACE(inRecord ? "tone in the record" : "tone in the greeting");
    sim->QueueCall(FaxCall(pages, inRecord ? 700ms : 20ms));
    ASSERT_TRUE(WaitForRings(rings.size() + 3));
    ASSERT_TRUE(Run([&] { zqv.Answer(); }));
    ASSERT_TRUE(Run([&] { zqv.PlayFiles(Sample("greeting.wav"), 60000); }));
    EXPECT_EQ(zqv.FaxCalling(), !inRecord);
    if (inRecord) {
      ASSERT_TRUE(Run([&] { zqv.RecordFile((dir / "msg.wav").string(), 20000); }));
      EXPECT_TRUE(zqv.FaxCalling());
    }
    ASSERT_TRUE(Run([&] { zqv.FaxAnswer(); })) << zqv.ErrorText();
    EXPECT_EQ(zqv.RemoteId(), "+1 555 0100");
    const fs::path received = dir / "fax.tif";
    ASSERT_TRUE(Run([&] { zqv.ReceiveFaxPages(received.string(), 300000); })) << zqv.ErrorText();
    EXPECT_EQ(zqv.PagesReceived(), 2);
    EXPECT_EQ(testing_support::DecodeTiff(received), pages);
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
    zqv.GetDTMF();
    fs::remove(received);  // an existing file is refused
  }
}

INSTANTIATE_TEST_SUITE_P(BothSets, IncomingCall,
                         ::testing::Values(sim::Dialect::Hash, sim::Dialect::V253),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace zqv
