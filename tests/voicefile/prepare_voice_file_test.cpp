#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "voice_bytes.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv::test {
namespace {

struct TCase {
  std::string Name;
  TBytes Input;
  std::int32_t Result;
  TBytes Output;
};

void PrintTo(const TCase& c, std::ostream* os) {
  *os << c.Name;
}

TBytes Unchanged(const TBytes& input) {
  return input;
}

const TBytes Payload130 = Noise(130, 1);

std::vector<TCase> Cases() {
  TBytes iota66(66);
  for (std::size_t i = 0; i < iota66.size(); ++i) iota66[i] = static_cast<std::uint8_t>(i + 1);
  const TBytes forty = Noise(40, 3);
  const TBytes markerFe = Join({{0xFE, 0xFE}, Noise(7, 4)});
  const TBytes markerChunk = Join({{0xA5, 0xA5}, Noise(98, 5)});
  const TBytes riff130 = RiffWithDataAt(52, 130, Payload130);
  const TBytes riffMarker = RiffWithDataAt(52, 100, markerChunk);
  const TBytes riffZero = RiffWithDataAt(52, 65, TBytes(65, 0));
  // Two frames that carry only their signatures.
  TBytes zeroFrame(33, 0);
  zeroFrame[0] = 0xD0;
  const TBytes zeroBlockVoice = Framed(Join({zeroFrame, zeroFrame}));

  const TBytes noTag = Join({Text("RIFF"), Noise(300, 6)});
  TBytes lowerCase = riff130;
  std::copy_n("riff", 4, lowerCase.begin());
  const TBytes tagAt14 = RiffWithDataAt(14, 130, Payload130);
  const TBytes tagAt801 = RiffWithDataAt(801, 130, Payload130);
  const TBytes lengthZero = RiffWithDataAt(52, 0, Payload130);
  const TBytes lengthNegative = RiffWithDataAt(52, 0xFFFFFFFF, Payload130);
  const TBytes lengthHuge = RiffWithDataAt(52, 0x80000000, Payload130);
  const TBytes pastEnd = RiffWithDataAt(52, 131, Payload130);
  // The file ends inside the length field: the missing high-order bytes count as 0.
  TBytes cutToFive = RiffWithDataAt(800, 5, {});
  cutToFive.resize(806);
  TBytes cutToZero = RiffWithDataAt(800, 0x01000000, {});
  cutToZero.resize(806);
  // The first "data" counts, even inside another chunk.
  const TBytes early =
      Join({RiffWithDataAt(20, 65, Noise(65, 7)), Text("data"), Little32(130), Payload130});
  const TBytes trailing =
      Join({RiffWithDataAt(52, 70, Noise(70, 8)), Text("LIST"), Little32(4), Text("INFO")});

  return {
      {"Empty", {}, 0, {}},
      {"SingleByte", {0xFE}, 0, {}},
      {"Headerless66", iota66, 0, Framed(iota66)},
      {"Headerless40DropsSeven", forty, 0, Framed(forty)},
      {"MarkerFeFe", markerFe, 0, Unchanged(markerFe)},
      {"MarkerA5A5Alone", {0xA5, 0xA5}, 0, {0xA5, 0xA5}},
      {"MarkerB6B6", Join({{0xB6, 0xB6}, Noise(200, 9)}), 0, Join({{0xB6, 0xB6}, Noise(200, 9)})},
      {"MixedPairIsNoMarker", Join({{0xFE, 0xA5}, Noise(31, 10)}), 0,
       Framed(Join({{0xFE, 0xA5}, Noise(31, 10)}))},
      {"RiffDataAt52", riff130, 0, Framed(RepackedBitwise(Payload130))},
      {"RiffChunkWithMarker", riffMarker, 0, markerChunk},
      {"RiffZeroBlock", riffZero, 0, zeroBlockVoice},
      {"RiffOnly", Text("RIFF"), 0, {}},
      {"RiffWithoutTag", noTag, 0, Framed(noTag)},
      {"LowerCaseRiff", lowerCase, 0, Framed(lowerCase)},
      {"TagAt14NotFound", tagAt14, 0, Framed(tagAt14)},
      {"TagAt15", RiffWithDataAt(15, 130, Payload130), 0, Framed(RepackedBitwise(Payload130))},
      {"TagAt800", RiffWithDataAt(800, 130, Payload130), 0, Framed(RepackedBitwise(Payload130))},
      {"TagAt801NotFound", tagAt801, 0, Framed(tagAt801)},
      {"LengthZero", lengthZero, 0, Framed(lengthZero)},
      {"LengthNegative", lengthNegative, 0, Framed(lengthNegative)},
      {"LengthTopBitSet", lengthHuge, 0, Framed(lengthHuge)},
      {"LengthPastEnd", pastEnd, 1, pastEnd},
      {"LengthFieldCutPastEnd", cutToFive, 1, cutToFive},
      {"LengthFieldCutToZero", cutToZero, 0, Framed(cutToZero)},
      {"FirstTagCounts", early, 0, Framed(RepackedBitwise(Noise(65, 7)))},
      {"TrailingPieceAndChunksDropped", trailing, 0, Framed(RepackedBitwise(Noise(70, 8)))},
  };
}

class PrepareVoiceFileTest : public ::testing::TestWithParam<TCase> {};

TEST_P(PrepareVoiceFileTest, ConvertsInPlace) {
  const TCase& c = GetParam();
  TMemoryStream stream = StreamOf(c.Input);
  stream.SetPosition(stream.Size());  // it starts from 0 whatever the caller left
  ASSERT_EQ(PrepareVoiceFile(stream), c.Result);
  EXPECT_EQ(stream.Bytes(), c.Output);
  if (c.Result == 0) {
    EXPECT_EQ(stream.Position(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, PrepareVoiceFileTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.Name; });

TEST(PrepareVoiceFileSizes, FollowTheFrameArithmetic) {
  // 66 headerless bytes: two frames; a RIFF chunk of 130: four frames.
  TMemoryStream headerless = StreamOf(Noise(66, 11));
  ASSERT_EQ(PrepareVoiceFile(headerless), 0);
  EXPECT_EQ(headerless.Size(), 76u);
  TMemoryStream riff = StreamOf(RiffWithDataAt(52, 130, Payload130));
  ASSERT_EQ(PrepareVoiceFile(riff), 0);
  EXPECT_EQ(riff.Size(), 152u);
}

TEST(ConvertVoiceData, RunsRepackBeforeFraming) {
  const TBytes input = Noise(140, 12);  // two blocks and a short piece
  const struct {
    std::uint32_t Stages;
    TBytes Output;
  } cases[] = {
      {0, input},
      {StageRepackWav49, RepackedBitwise(input)},
      {StageFrameVoiceData, Framed(input)},
      {StageRepackWav49 | StageFrameVoiceData, Framed(RepackedBitwise(input))},
      {0x9F, input},  // other bits name no stage
  };
  for (const auto& c : cases) {
    TMemoryStream stream = StreamOf(input);
    ConvertVoiceData(stream, c.Stages);
    EXPECT_EQ(stream.Bytes(), c.Output) << "stages 0x" << std::hex << c.Stages;
  }
}

TEST(Stages, ReadFromTheStreamPosition) {
  const TBytes input = Noise(80, 13);
  TMemoryStream framed = StreamOf(input);
  framed.SetPosition(10);
  FrameVoiceData(framed);
  EXPECT_EQ(framed.Bytes(), Framed(TBytes(input.begin() + 10, input.end())));

  TMemoryStream repacked = StreamOf(input);
  repacked.SetPosition(15);
  RepackWav49(repacked);
  EXPECT_EQ(repacked.Bytes(), RepackedBitwise(TBytes(input.begin() + 15, input.end())));
}

TEST(ExtractRiffData, ShortChunkRaisesAndKeepsTheContent) {
  const TBytes input = RiffWithDataAt(52, 131, Payload130);
  TMemoryStream stream = StreamOf(input);
  EXPECT_THROW(ExtractRiffData(stream), EReadError);
  EXPECT_EQ(stream.Bytes(), input);
}

}  // namespace
}  // namespace zqv::test
