#include "zqv/protocol/response_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zqv {
namespace {

TEST(ResponseText, AfterConnectIsWhatFollowsTheFirstConnect) {
  struct Case {
    std::string text;
    std::string after;
  } cases[] = {
      {"", ""},
      {"\r\nOK\r\n", ""},
      {"CONNECT\r\n", ""},  // not a line of its own
      {"\r\nCONNECT\r\n", ""},
      {"\r\nCONNECT\r\n\r\nVCON\r\n", "\r\nVCON\r\n"},
      {"\r\nRING\r\n\r\nCONNECT\r\nx\r\nCONNECT\r\n", "x\r\nCONNECT\r\n"},
      {std::string("\r\nCONNECT\r\n\0\x10", 13), std::string("\0\x10", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterConnect(c.text), c.after) << c.text;
}

TEST(ResponseText, HoldsMatchesBytesAnywhere) {
  EXPECT_TRUE(Holds("\r\nRING\r\n\r\nOK\r\n", "\r\nOK\r\n"));
  EXPECT_TRUE(Holds("abc", ""));
  EXPECT_FALSE(Holds("\r\nok\r\n", "\r\nOK\r\n"));
  EXPECT_FALSE(Holds("\r\nOK", "\r\nOK\r\n"));
  EXPECT_TRUE(Holds(std::string_view("a\0b", 3), std::string_view("\0b", 2)));
}

}  // namespace
}  // namespace zqv
