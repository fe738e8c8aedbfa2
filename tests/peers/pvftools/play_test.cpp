// What a V.253 play puts on the wire, read by pvftools as a modem's voice data: the sample
// greeting comes out of rmdtopvf as the greeting, in ZQV's default IMA ADPCM order.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/peers/pvftools/pvftools.h"
#include "tests/support/call_fixture.h"
#include "tests/support/correlation.h"
#include "tests/support/temp_dir.h"
#include "zqv/voicefile/voice_codec.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

struct PlayCase {
  sim::Codec codec;
  std::uint16_t compression;  // pvftools' V253modem number
  std::uint8_t bits;
  bool highFirst = false;  // the component told to pack IMA ADPCM high nibble first
};

void PrintTo(const PlayCase& c, std::ostream* os) {
  *os << sim::InfoOf(c.codec).key << (c.highFirst ? "_high" : "");
}

class PvftoolsPlay : public CallFixture, public testing::WithParamInterface<PlayCase> {
 protected:
  static sim::Scenario V253(sim::Codec codec) {
    sim::Scenario s;
    s.dialect = sim::Dialect::V253;
    s.codecs = {codec};
    s.framePeriod = std::chrono::microseconds(2000);
    return s;
  }
  PvftoolsPlay() : CallFixture(V253(GetParam().codec)) {
    zqv.SetDialect(TDialect::V253);
    zqv.SetInitString(std::string(kHashInitString));  // the default: replaced for this set
    zqv.SetEndOfInput("");
    // A component's own order, not the simulator's: the bytes go to pvftools.
    const TZQV fresh(nullptr);
    EXPECT_EQ(fresh.ImaNibbleOrder(), NibbleOrder::LowFirst);
    zqv.SetImaNibbleOrder(GetParam().highFirst ? NibbleOrder::HighFirst : fresh.ImaNibbleOrder());
  }
};

TEST_P(PvftoolsPlay, TheGreetingOnTheWireIsTheGreetingToPvftools) {
  ZQV_NEED_PVFTOOLS();
  ASSERT_TRUE(Open()) << zqv.ErrorText();
  ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));
  const std::string greeting = Sample("greeting.wav");
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(greeting, 60000); }));
  ASSERT_TRUE(sim->WaitForTransmitEnd(5s));
  const std::string wire = sim->Snapshot().transmits.at(0).data;  // DLE-decoded

  TMemoryStream stream;
  stream.LoadFromFile(greeting);
  PrepareVoiceFile(stream);
  std::vector<std::int16_t> sent;
  VoiceDecoder(VoiceCodecKind::Gsm).Decode({stream.Data(), stream.Size()}, sent);

  const testing_support::TempDir dir("zqv-pvftools");
  const std::vector<std::int16_t> heard =
      testing_support::PvftoolsDecode(dir.Path(), GetParam().compression, GetParam().bits,
                                      std::vector<std::uint8_t>(wire.begin(), wire.end()));
  ASSERT_FALSE(heard.empty());
  // Told the other order, the play is what pvftools makes noise of: the setting reaches it.
  if (GetParam().highFirst) {
    EXPECT_LT(testing_support::Correlation(sent, heard), 0.5);
  } else {
    EXPECT_GT(testing_support::Correlation(sent, heard), 0.9);
  }
  ASSERT_TRUE(Run([&] { zqv.HangUp(); }));
  Close();
}

INSTANTIATE_TEST_SUITE_P(Codecs, PvftoolsPlay,
                         testing::Values(PlayCase{sim::Codec::Ima, 5, 4},
                                         PlayCase{sim::Codec::Ima, 5, 4, true},
                                         PlayCase{sim::Codec::Ulaw, 6, 8}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace zqv
