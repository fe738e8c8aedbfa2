#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "modemsim/fax/fax_call_pages.h"
#include "tests/support/call_fixture.h"
#include "tests/support/g3_pages.h"
#include "tests/support/ports_dir.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::Bitmap;
using testing_support::CallFixture;
using testing_support::DecodeTiff;
using testing_support::PatternPage;

std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 4096> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class FaxReceive : public CallFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open());
    const std::string dir = testing_support::PrivateFilesDir();
    source = dir + "zqv_fax_source.tif";
    received = dir + "zqv_fax_received.tif";
    std::filesystem::remove(received);
  }
  void TearDown() override {
    std::filesystem::remove(source);
    std::filesystem::remove(received);
  }

  // A fax machine calls with these pages, in the given fill order of its source TIFF.
  sim::IncomingCall FaxCaller(const std::vector<Bitmap>& pages, bool msbFirst) {
    testing_support::WriteG3Tiff(source, pages, msbFirst);
    sim::IncomingCall call;
    // Answered at the first ring; the caller waits 2 s for it, which a loaded host can use up
    // in the answer's set-up commands.
    call.rings = 4;
    call.ringInterval = 500ms;
    call.faxPages = sim::LoadFaxCallPages(source);
    ringsBefore = sim->Snapshot().ringsSent;
    return call;
  }

  bool AnswerAndReceive() {
    EXPECT_TRUE(
        sim->WaitUntil([&](const sim::Recording& r) { return r.ringsSent > ringsBefore; }, 5s));
    if (!Run([&] { zqv.FaxAnswer(); })) return false;
    EXPECT_EQ(zqv.RemoteId(), "+1 555 0100");
    return Run([&] { zqv.ReceiveFaxPages(received, 300000); });
  }

  std::string source;
  std::string received;
  int ringsBefore = 0;
};

TEST_F(FaxReceive, TwoPagesArriveAsTheBitmapsTheCallerSent) {
  const std::vector<Bitmap> pages = {PatternPage(2, 60), PatternPage(6, 45)};
  for (const bool msbFirst : {false, true}) {
    std::filesystem::remove(received);
    sim->QueueCall(FaxCaller(pages, msbFirst));
    ASSERT_TRUE(AnswerAndReceive()) << zqv.ErrorText();
    EXPECT_EQ(zqv.PagesReceived(), 2);
    EXPECT_EQ(DecodeTiff(received), pages) << "source fill order msb " << msbFirst;
    EXPECT_EQ(sim->Snapshot().faxPagesSent, msbFirst ? 4 : 2);
    ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  }
  const std::string info = Output("tiffinfo " + received + " 2>&1");
  EXPECT_EQ(Count(info, "Image Width: 1728"), 2u) << info;
  EXPECT_EQ(Count(info, "Resolution: 204, 196 pixels/inch"), 2u) << info;
  EXPECT_EQ(Count(info, "Compression Scheme: CCITT Group 3"), 2u) << info;
  EXPECT_EQ(Count(info, "Subfile Type: multi-page document"), 2u) << info;
  EXPECT_EQ(Count(info, "Photometric Interpretation: min-is-white"), 2u) << info;
  EXPECT_EQ(info.find("rror"), std::string::npos) << info;
  EXPECT_EQ(info.find("arning"), std::string::npos) << info;
}

TEST_F(FaxReceive, ACallerWhoHangsUpAfterPageOneLeavesAOnePageFile) {
  sim::IncomingCall call = FaxCaller({PatternPage(5, 30), PatternPage(7, 30)}, false);
  call.hangUpAfterPage = 1;
  sim->QueueCall(call);
  EXPECT_FALSE(AnswerAndReceive());
  EXPECT_EQ(zqv.ErrorText(), "T.30 T2 timeout, expected page not received");
  EXPECT_EQ(zqv.PagesReceived(), 1);
  EXPECT_EQ(DecodeTiff(received), std::vector<Bitmap>{PatternPage(5, 30)});
}

TEST_F(FaxReceive, APageReportedBadIsKeptAndMarked) {
  sim::IncomingCall call = FaxCaller({PatternPage(5, 30), PatternPage(7, 30)}, false);
  call.faxPages[0].bad = true;
  sim->QueueCall(call);
  ASSERT_TRUE(AnswerAndReceive()) << zqv.ErrorText();
  EXPECT_EQ(DecodeTiff(received).size(), 2u);
  const std::string info = Output("tiffinfo " + received + " 2>&1");
  EXPECT_EQ(Count(info, "Fax Data: uncorrected errors"), 1u) << info;
}

}  // namespace
}  // namespace zqv
