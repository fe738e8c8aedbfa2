#include "zqv/protocol/dial_string.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zqv {
namespace {

using namespace std::string_view_literals;

TEST(DialString, TakesDialDigitsModifiersAndTheCharactersModemsSkip) {
  for (const std::string_view number : {
           ""sv,
           "5551234"sv,
           "0123456789*#ABCD"sv,
           "abcd"sv,
           "T9,W555@!"sv,
           "tp9w1"sv,
           "1 (555) 123-4567."sv,
           "5551234;"sv,
           ";"sv,
           "  - ( ) .  "sv,
       }) {
    EXPECT_TRUE(IsDialString(number)) << number;
  }
}

TEST(DialString, RefusesWhatCouldRunAnotherCommand) {
  for (const std::string_view number : {
           "123;ATH"sv,
           "123;;"sv,
           ";123"sv,
           "+15551234"sv,
           "12H"sv,
           "hangup"sv,
           "5551234L"sv,
           "S=1"sv,
           "R123"sv,
           "12\r3"sv,
           "1\n2"sv,
           "12\x7f"sv,
           "12\xe9"sv,
           "12\x10\x03"sv,
           "1\0002"sv,
       }) {
    EXPECT_FALSE(IsDialString(number)) << number;
  }
}

}  // namespace
}  // namespace zqv
