#include "zqv/protocol/fax_receive_reports.h"

#include <gtest/gtest.h>

namespace zqv {
namespace {

TEST(FaxReceiveReports, TheAnswerOfAFaxCall) {
  const std::string answer =
      "\r\n+FCO\r\n\r\n+FTI:\"  +49 30 1234 \"\r\n\r\n+FCS:0,5,4,2,1,0,0,0\r\n\r\nOK\r\n";
  EXPECT_EQ(RemoteIdReport(answer), "+49 30 1234");
  const auto session = SessionReport(answer);
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->Fine());
  EXPECT_EQ(session->Pixels(), 864);
  EXPECT_TRUE(session->TwoDimensional());

  // The called station's id stands in when the far end gave no transmitting id; bare works.
  EXPECT_EQ(RemoteIdReport("\r\n+FCI: 5551234\r\n"), "5551234");
  EXPECT_EQ(RemoteIdReport("\r\n+FTI:\"\"\r\n"), "");
  EXPECT_EQ(RemoteIdReport("\r\nOK\r\n"), std::nullopt);
  // A later session report replaces an earlier one; a short or broken one is none.
  EXPECT_EQ(SessionReport("+FCS:1,5,0,2,0\r\n+FCS:0,3,0,2,0\r\n")->resolution, 0);
  EXPECT_EQ(SessionReport("+FCS:1,5,0\r\n"), std::nullopt);
  EXPECT_EQ(SessionReport("+FCS:1,x,0,2,0\r\n"), std::nullopt);
  EXPECT_EQ((FaxSession{1, 5, 9, 2, 0}.Pixels()), 0);
}

TEST(FaxReceiveReports, ClassTwoWordsAreReadOnlyWhenAskedFor) {
  const std::string answer =
      "\r\n+FCON\r\n\r\n+FTSI:\"+1 555 0100\"\r\n\r\n+FDCS:0,3,0,2,1,0,0,0\r\n\r\nOK\r\n";
  EXPECT_EQ(RemoteIdReport(answer, "+FTSI:", "+FCSI:"), "+1 555 0100");
  ASSERT_TRUE(SessionReport(answer, "+FDCS:"));
  EXPECT_TRUE(SessionReport(answer, "+FDCS:")->TwoDimensional());
  EXPECT_EQ(PageStatusReport("\r\n+FPTS:2,1100,0,0\r\n", "+FPTS:"), 2);
  EXPECT_EQ(BitOrderReport("\r\n+FBOR:1\r\n", "+FBOR:"), 1);
  // Class 2.0's words are not found inside class 2's, nor the other way round.
  EXPECT_EQ(RemoteIdReport(answer), std::nullopt);
  EXPECT_EQ(SessionReport(answer), std::nullopt);
  EXPECT_EQ(SessionReport("+FCSI:\"1,3,0,2,0\"\r\n"), std::nullopt);
  EXPECT_EQ(PageStatusReport("\r\n+FPTS:1\r\n"), std::nullopt);
  EXPECT_EQ(RemoteIdReport("\r\n+FCSI:\"5551234\"\r\n", "+FTSI:", "+FCSI:"), "5551234");
}

TEST(FaxReceiveReports, AfterAPage) {
  struct Case {
    const char* text;
    std::optional<int> status;
    std::optional<int> postPage;
  } cases[] = {
      {"\r\n+FPS:1,2200,0,0,0\r\n\r\n+FET:0\r\n\r\nOK\r\n", 1, 0},
      {"\r\n+FPS:2,1100,12,3,0\r\n\r\n+FET:2\r\n\r\nOK\r\n", 2, 2},
      {"\r\n+FPS: 3\r\n\r\n+FET:1\r\n", 3, 1},
      {"\r\n+FHS:73\r\n\r\nOK\r\n", std::nullopt, std::nullopt},
      {"\r\n+FPS:\r\n+FET:x\r\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageStatusReport(c.text), c.status) << c.text;
    EXPECT_EQ(PostPageReport(c.text), c.postPage) << c.text;
  }
  EXPECT_TRUE(PageGood(1));
  EXPECT_TRUE(PageGood(3));
  EXPECT_FALSE(PageGood(2));
}

TEST(FaxReceiveReports, BitOrder) {
  EXPECT_EQ(BitOrderReport("AT+FBO?\r\r\n1\r\n\r\nOK\r\n"), 1);
  EXPECT_EQ(BitOrderReport("\r\n+FBO:3\r\n\r\nOK\r\n"), 3);
  EXPECT_EQ(BitOrderReport("\r\n0\r\n\r\nOK\r\n"), 0);
  EXPECT_EQ(BitOrderReport("\r\nERROR\r\n"), std::nullopt);
  EXPECT_EQ(BitOrderReport(""), std::nullopt);
}

}  // namespace
}  // namespace zqv
