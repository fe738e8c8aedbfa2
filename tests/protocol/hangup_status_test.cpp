#include "zqv/protocol/hangup_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace zqv {
namespace {

using namespace std::string_literals;

// A class 2.0 report of a status, as a modem sends it.
std::string Report(std::int32_t status) {
  return "+FHS:" + std::to_string(status) + "\r\n";
}

struct TCodeCase {
  const char* Name;
  std::string Response;
  std::int32_t Code;
};

void PrintTo(const TCodeCase& c, std::ostream* os) {
  *os << c.Name;
}

class HangupCodeTest : public ::testing::TestWithParam<TCodeCase> {};

TEST_P(HangupCodeTest, ReadsTheStatus) {
  EXPECT_EQ(HangupCode(GetParam().Response), GetParam().Code);
}

const TCodeCase CodeCases[] = {
    {"TwoDigitsThenCrLf", "+FHS:23\r\n", 23},
    {"ThreeDigits", "+FHNG:100", 100},
    {"OnlyThreeCharactersCount", "+FHNG:1234\r\n", 123},
    {"ZeroStatus", "+FHS:00\r\n\r\nOK\r\n", 0},
    {"OneDigitThenCrLf", "+FHNG:1\r\n", 1},
    {"OneDigitBeforeOk", "\r\n+FHS:5\r\n\r\nOK\r\n", 5},
    {"OneDigitAtTheEnd", "+FHS:7", 7},
    {"TextAfterTheDigitsIgnored", "+FHS:12A", 12},
    {"LeadingBlank", "+FHNG: 5\r", 5},
    {"BlanksTakeUpTheWidth", "+FHNG:  12", 1},
    {"OnlyBlanks", "+FHNG:   5", 0},
    {"MinusSign", "+FHS:-5\r\n", -5},
    {"PlusSign", "+FHS:+5\r", 5},
    {"SignWithoutDigit", "+FHS:-\r\n", 0},
    {"BlankAfterSign", "+FHS:- 5", 0},
    {"TwoSigns", "+FHS:--5", 0},
    {"LetterFirst", "+FHS:A0\r", 0},
    {"NothingAfterReport", "\r\nOK\r\n+FHS:", 0},
    {"LineEndAfterReport", "+FHS:\r\n", 0},
    {"NoReport", "\r\nOK\r\n", 0},
    {"EmptyText", "", 0},
    {"CaseSensitive", "+fhs:23\r\n", 0},
    {"ColonRequired", "+FHS 23\r\n", 0},
    {"BytesBeforeTheReport", "\0\xff+FHS:23\r\n"s, 23},
    {"ClassTwoWinsWhenLater", "+FHS:23\r\n\r\nOK\r\n+FHNG:50\r\n", 50},
    {"ClassTwoWinsWhenEarlier", "+FHNG:50\r\n+FHS:23\r\n", 50},
    {"ClassTwoWinsEvenUnusable", "+FHNG:\r\n+FHS:23\r\n", 0},
    {"FirstReportCounts", "+FHS:\r\n+FHS:23\r\n", 0},
    {"FirstOfTwoStatuses", "+FHS:54\r\n+FHS:23\r\n", 54},
};

INSTANTIATE_TEST_SUITE_P(Reports, HangupCodeTest, ::testing::ValuesIn(CodeCases),
                         ::testing::PrintToStringParamName());

TEST(HangupTextTest, EmptyWithoutAStatus) {
  for (const std::string& response : {"\r\nOK\r\n"s, "+FHS:00\r\n"s, "+FHS:A0\r"s, ""s}) {
    EXPECT_EQ(HangupText(response), "") << response;
  }
}

struct TTextCase {
  std::int32_t Status;
  const char* Text;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
  *os << c.Status;
}

class HangupTextKnownTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(HangupTextKnownTest, DescribesTheStatus) {
  EXPECT_EQ(HangupText(Report(GetParam().Status)), GetParam().Text);
}

// The ends of the table, the texts with quotes, and the texts that serve two numbers.
const TTextCase TextCases[] = {
    {-6, "TIMEOUT waiting for modem response (int.)"},
    {-4, "Unexpected \"ERROR\" or \"NO CARRIER\" response (int.)"},
    {-3, "Modem responded \"NO DIALTONE\" (int.)"},
    {-2, "Modem responded \"BUSY\" (int.)"},
    {-1, "Invalid +FPTS:xxx code"},
    {1, "Ring Detect without successful handshake"},
    {23, "COMREC invalid command received"},
    {28, "RSPREC invalid response received"},
    {101, "RSPREC invalid response received"},
    {51, "RSPREC error"},
    {71, "RSPREC error"},
    {54, "No response to EOP repeated 3 times"},
    {55, "Invalid response to EOP"},
    {57, "Invalid response to EOM"},
    {58, "Unable to continue after PIN or PIP"},
    {103, "Unable to continue after PIN or PIP"},
};

INSTANTIATE_TEST_SUITE_P(Table, HangupTextKnownTest, ::testing::ValuesIn(TextCases),
                         [](const ::testing::TestParamInfo<TTextCase>& param) {
                           const std::int32_t s = param.param.Status;
                           return (s < 0 ? "minus" : "") + std::to_string(s < 0 ? -s : s);
                         });

TEST(HangupTextTest, OneDigitStatusIsDescribed) {
  EXPECT_EQ(HangupText("+FHNG:1\r\n"), "Ring Detect without successful handshake");
  EXPECT_EQ(HangupText("\r\n+FHS:5\r\n\r\nOK\r\n"), "Ringback detected, answer without CED");
}

// The numbers without a description of their own, as listed beside the table.
bool ListedAsUnknown(std::int32_t status) {
  constexpr std::pair<std::int32_t, std::int32_t> ranges[] = {
      {6, 9}, {12, 19}, {29, 39}, {48, 49}, {59, 69}, {75, 89}, {95, 99}};
  for (const auto& [from, to] : ranges) {
    if (status >= from && status <= to) {
      return true;
    }
  }
  return false;
}

TEST(HangupTextTest, EveryNumberIsDescribedOrUnknown) {
  const std::string unknown = "unknown error code";
  std::set<std::string> texts;
  int described = 0;
  for (std::int32_t status = -6; status <= 103; ++status) {
    if (status == 0) {
      continue;
    }
    const std::string text = HangupText(Report(status));
    if (ListedAsUnknown(status)) {
      EXPECT_EQ(text, unknown) << status;
    } else {
      EXPECT_NE(text, unknown) << status;
      EXPECT_FALSE(text.empty()) << status;
      texts.insert(text);
      ++described;
    }
  }
  // Three texts serve two numbers each.
  EXPECT_EQ(described, 53);
  EXPECT_EQ(texts.size(), 50u);
}

TEST(HangupTextTest, UnknownOutsideTheTable) {
  for (std::int32_t status : {-99, -10, -7, 7, 104, 200, 999}) {
    EXPECT_EQ(HangupText(Report(status)), "unknown error code") << status;
  }
}

}  // namespace
}  // namespace zqv
