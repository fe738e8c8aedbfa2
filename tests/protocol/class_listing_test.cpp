#include "zqv/protocol/class_listing.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace zqv {
namespace {

TEST(ClassListing, FindsClassEightInTheFormsModemsAnswer) {
  const std::pair<std::string_view, bool> cases[] = {
      {"AT#CLS=?\r\r\n0,2,2.0,8\r\n\r\nOK\r\n", true},
      {"\r\n0,1,1.0,2,8\r\n\r\nOK\r\n", true},
      {"\r\n(0,1,2,2.0,8)\r\n\r\nOK\r\n", true},
      {"\r\n+FCLASS: 0-2,8\r\n\r\nOK\r\n", true},
      {"\r\n0-8\r\n\r\nOK\r\n", true},
      {"\r\n0,1,2,2.0\r\n\r\nOK\r\n", false},
      {"\r\n0,1,8.0,80\r\n\r\nOK\r\n", false},
      {"\r\n0-2,10-12\r\n\r\nOK\r\n", false},
      {"AT+FCLASS=?\r\r\nERROR\r\n", false},
      {"\r\n8\r\n\r\nERROR\r\n", false},
      {"", false},
  };
  for (const auto& [answer, voice] : cases) EXPECT_EQ(ListsVoiceClass(answer), voice) << answer;
}

}  // namespace
}  // namespace zqv
