#include "zqv/protocol/t30/class1_result.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "zqv/protocol/receive_decoder.h"

namespace zqv::t30 {
namespace {

TEST(T30Class1Result, TheLastCodeOfAnAnswerCounts) {
  const std::pair<std::string_view, TClass1Result> cases[] = {
      {"AT+FRH=3\r\r\nCONNECT\r\n", TClass1Result::Connect},
      {"\r\nCONNECT\r\n\r\nOK\r\n", TClass1Result::Ok},
      {"\r\nCONNECT\r\n\r\nERROR\r\n", TClass1Result::Error},
      {"\r\n+FCERROR\r\n", TClass1Result::CarrierMismatch},
      {"\r\nOK\r\n\r\nNO CARRIER\r\n", TClass1Result::NoCarrier},
      {"\r\nNO DIAL TONE\r\n", TClass1Result::NoDialTone},
      {"\r\nBUSY\r\n", TClass1Result::Busy},
      {"\r\nCONNECT", TClass1Result::None},
      {"", TClass1Result::None},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(LastResult(text), result) << text;
  EXPECT_EQ(AfterLastConnect("\r\nCONNECT\r\n\r\nOK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(AfterLastConnect("\r\nOK\r\n"), "\r\nOK\r\n");
}

// The link must end a receive on +FCERROR as on any result code, or a receive that hears the
// wrong carrier would wait out its limit.
TEST(T30Class1Result, TheLinkEndsAReceiveOnFcerror) {
  TReceiveDecoder decoder;
  decoder.FPendingMode = kModeReceive;
  const std::string answer = "AT+FRM=146\r\r\n+FCERROR\r\n";
  std::uint8_t signals = 0;
  std::size_t used = 0;
  while (used < answer.size()) {
    const auto feed = decoder.Feed(reinterpret_cast<const std::uint8_t*>(answer.data()) + used,
                                   answer.size() - used);
    used += feed.Used;
    signals |= feed.Signals;
  }
  EXPECT_TRUE(signals & rsResponse);
  EXPECT_TRUE(signals & rsCommandModeSet);
  EXPECT_EQ(decoder.FMode, kModeCommand);
  EXPECT_EQ(decoder.FPendingMode, kModeCommand);
}

}  // namespace
}  // namespace zqv::t30
