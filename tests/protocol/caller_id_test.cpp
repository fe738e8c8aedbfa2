#include "zqv/protocol/caller_id.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zqv {

void PrintTo(const CallerId& id, std::ostream* os) {
  *os << "{date " << id.date << ", time " << id.time << ", number " << id.number << ", name "
      << id.name << ", message " << id.message << ", problem " << id.problem << "}";
}

namespace {

// An MDMF or SDMF message with its checksum, in hex as an unformatted report carries it.
std::string Hex(std::string bytes) {
  unsigned sum = 0;
  for (const char c : bytes) sum += static_cast<unsigned char>(c);
  bytes.push_back(static_cast<char>((256 - sum % 256) % 256));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

const std::string kMdmf = std::string("\x80\x1a", 2) + std::string("\x01\x08", 2) + "12221015" +
                          std::string("\x02\x07", 2) + "5551234" + std::string("\x07\x05", 2) +
                          "ALICE";

TEST(CallerIdParse, TheFormsModemsSend) {
  const struct {
    const char* what;
    std::string text;
    CallerId expected;
  } cases[] = {
      {"compact lines before the second RING",
       "\r\nDATE=1222\r\nTIME=1015\r\nNMBR=5551234\r\nNAME=ALICE\r\n\r\nRING\r\n",
       {"1222", "1015", "5551234", "ALICE"}},
      {"spaced lines",
       "\r\nDATE = 1222\r\nTIME = 1015\r\nNMBR = 5551234\r\nNAME = ALICE\r\n",
       {"1222", "1015", "5551234", "ALICE"}},
      {"a name with blanks keeps them inside",
       "\r\nNAME = JOHN  SMITH \r\n",
       {"", "", "", "JOHN  SMITH"}},
      {"withheld number",
       "\r\nDATE=0101\r\nTIME=0000\r\nNMBR=P\r\n\r\nRING\r\n",
       {"0101", "0000", "P", ""}},
      {"number out of area, name too", "\r\nNMBR = O\r\nNAME = O\r\n", {"", "", "O", "O"}},
      {"numeric results: lines end in CR LF, RING is 2 CR",
       "NMBR=5551234\r\nNAME=BOB\r\n2\r",
       {"", "", "5551234", "BOB"}},
      {"a DLE X ... DLE . report",
       "\x10XDATE=1222\r\nNMBR=5550000\r\nNAME=CAROL\x10.",
       {"1222", "", "5550000", "CAROL"}},
      {"the MDMF packet in hex, kept as it came",
       "\r\nMESG = " + Hex(kMdmf) + "\r\n",
       {"1222", "1015", "5551234", "ALICE", Hex(kMdmf)}},
      {"the SDMF packet in hex",
       "\r\nMESG=" + Hex(std::string("\x04\x0f", 2) + "12221015" + "5550123") + "\r\n",
       {"1222", "1015", "5550123", "", Hex(std::string("\x04\x0f", 2) + "12221015" + "5550123")}},
      {"MDMF with the number withheld",
       "\r\nMESG=" + Hex(std::string("\x80\x06\x04\x01P\x08\x01P", 8)) + "\r\n",
       {"", "", "P", "P", Hex(std::string("\x80\x06\x04\x01P\x08\x01P", 8))}},
      {"DTMF digits before the first RING",
       "\x10"
       "A\x10"
       "5\x10"
       "5\x10"
       "0\x10"
       "#\r\nRING\r\n",
       {"", "", "550", ""}},
  };
  for (const auto& c : cases) {
    const auto id = ParseCallerId(c.text);
    ASSERT_TRUE(id.has_value()) << c.what;
    EXPECT_EQ(*id, c.expected) << c.what;
  }
}

TEST(CallerIdParse, TextWithoutCallerIdGivesNothing) {
  for (const std::string& text : {std::string("\r\nRING\r\n"), std::string("AT+VCID=1\r\r\nOK\r\n"),
                                  std::string(""), std::string("\r\nNMBR\r\n"),
                                  std::string("\x10"
                                              "1\x10"
                                              "2\r\nRING\r\n")}) {
    EXPECT_FALSE(ParseCallerId(text).has_value()) << text;
  }
}

// A packet that cannot be read is still the modem's caller ID: kept, with the reason, and
// without values taken from it.
TEST(CallerIdParse, ABadPacketIsKeptAndSaysWhy) {
  std::string badSum = Hex(kMdmf);
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  const struct {
    const char* what;
    std::string text;
    CallerId expected;
  } cases[] = {
      {"checksum",
       "\r\nMESG=" + badSum + "\r\n",
       {"", "", "", "", badSum, "the caller-ID packet was not read: its checksum does not hold"}},
      {"cut short",
       "\r\nMESG = 80 1A\r\n",
       {"", "", "", "", "801A", "the caller-ID packet was not read: it is cut short"}},
      {"not hex", "\r\nMESG=80XY\r\n", {"", "", "", "", "80XY", "the caller-ID packet is not hex"}},
      {"lines kept beside it",
       "\r\nNMBR=5551234\r\nMESG=" + badSum + "\r\n",
       {"", "", "5551234", "", badSum,
        "the caller-ID packet was not read: its checksum does not hold"}},
  };
  for (const auto& c : cases) {
    const auto id = ParseCallerId(c.text);
    ASSERT_TRUE(id.has_value()) << c.what;
    EXPECT_EQ(*id, c.expected) << c.what;
  }
}

TEST(CallerIdDtmf, TheReportsLinesSend) {
  const struct {
    const char* codes;
    std::optional<std::string> number;
  } cases[] = {
      {"A5551234#", "5551234"},
      {"A5551234C", "5551234"},
      {"D1#", "P"},
      {"D2#", "O"},
      {"D3#", "O"},
      {"B10C", "P"},
      {"B00C", "O"},
      {"/A~/5~/5~/#~", "55"},     // digits framed by DLE / and DLE ~
      {"12A555#", "555"},         // stray digits before the report
      {"A111#A222#", "222"},      // the last whole report
      {"A555", std::nullopt},     // never ended
      {"A#", std::nullopt},       // no number
      {"1234#", std::nullopt},    // no start
      {"D9#", std::nullopt},      // no such reason
      {"A55s12#", std::nullopt},  // another code inside
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto id = ParseDtmfCallerId(c.codes);
    ASSERT_EQ(id.has_value(), c.number.has_value()) << c.codes;
    if (id) {
      EXPECT_EQ(id->number, *c.number) << c.codes;
    }
  }
}

TEST(CallerIdPacket, RejectsWhatDoesNotAddUp) {
  std::string good = kMdmf;
  unsigned sum = 0;
  for (const char c : good) sum += static_cast<unsigned char>(c);
  good.push_back(static_cast<char>((256 - sum % 256) % 256));
  ASSERT_TRUE(ParseCallerIdPacket(good).has_value());

  std::string badSum = good;
  badSum.back() = static_cast<char>(badSum.back() + 1);
  std::string cut = good.substr(0, good.size() - 4);
  std::string otherType = good;
  otherType[0] = '\x82';  // a message type without caller ID
  otherType.back() = static_cast<char>(otherType.back() - 2);
  // A parameter longer than the message it sits in.
  std::string overrun = std::string("\x80\x04\x02\x09", 4) + "12";
  sum = 0;
  for (const char c : overrun) sum += static_cast<unsigned char>(c);
  overrun.push_back(static_cast<char>((256 - sum % 256) % 256));
  for (const auto& [what, bytes] : {std::pair{"checksum", badSum}, std::pair{"cut", cut},
                                    std::pair{"type", otherType}, std::pair{"overrun", overrun}}) {
    EXPECT_FALSE(ParseCallerIdPacket(bytes).has_value()) << what;
  }
}

}  // namespace
}  // namespace zqv
