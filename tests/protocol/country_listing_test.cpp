#include "zqv/protocol/country_listing.h"

#include <gtest/gtest.h>

namespace zqv {
namespace {

TEST(CountryListing, FindsTheCodeInTheFormsModemsList) {
  const struct {
    const char* answer;
    const char* code;
    bool listed;
  } cases[] = {
      {"\r\n+GCI: (20,73,B5)\r\n\r\nOK\r\n", "B5", true},
      {"\r\n+GCI: (00,B4,B5)\r\n\r\nOK\r\n", "b4", true},  // either case
      {"\r\n(09,0A,0F,42,B4)\r\n\r\nOK\r\n", "42", true},  // no prefix
      {"\r\n+GCI: (20,73,B5)\r\n\r\nOK\r\n", "B4", false},
      {"\r\n+GCI: (B45)\r\n\r\nOK\r\n", "B4", false},  // a code is two digits, not a prefix
      {"\r\nERROR\r\n", "B4", false},
      {"\r\n+GCI: (20,73,B5)\r\n", "B", false},  // not a code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListsCountry(c.answer, c.code), c.listed) << c.answer << " " << c.code;
  }
}

TEST(CountryListing, CodesAndTheCommand) {
  EXPECT_TRUE(IsCountryCode("B4"));
  EXPECT_TRUE(IsCountryCode("0a"));
  for (const char* bad : {"", "B", "B45", "G4", "B4\r"}) EXPECT_FALSE(IsCountryCode(bad)) << bad;
  EXPECT_EQ(CountrySelectCommand("b4"), "AT+GCI=B4");
}

}  // namespace
}  // namespace zqv
