#include "zqv/protocol/t30/fax_class_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zqv::t30 {
namespace {

TEST(T30FaxClassChoice, TakesTheBestClassTheModemLists) {
  using enum TServiceClass;
  struct TCase {
    std::string_view answer;
    std::optional<TServiceClass> best;
    std::optional<TServiceClass> withClass2;
  };
  const TCase cases[] = {
      {"AT+FCLASS=?\r\r\n0,1,2,2.0,8\r\n\r\nOK\r\n", Class2_0, Class2_0},
      {"\r\n0,1,1.0,8\r\n\r\nOK\r\n", Class1_0, Class1_0},  // iaxmodem, Conexant
      {"\r\n(0,1,8)\r\n\r\nOK\r\n", Class1, Class1},
      {"\r\n+FCLASS: 0-2,8\r\n\r\nOK\r\n", Class1, Class1},  // a range: 1 and 2, no 2.0
      {"\r\n0,2,8\r\n\r\nOK\r\n", std::nullopt, Class2},
      {"\r\n0,8,10\r\n\r\nOK\r\n", std::nullopt, std::nullopt},
      {"AT+FCLASS=?\r\r\nERROR\r\n", std::nullopt, std::nullopt},
      {"\r\n0,1.0\r\n\r\nOK\r\n", Class1_0, Class1_0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BestFaxClass(c.answer, false), c.best) << c.answer;
    EXPECT_EQ(BestFaxClass(c.answer, true), c.withClass2) << c.answer;
  }
  EXPECT_FALSE(ListsClass("\r\n0,1.0,8\r\n", Class1));
  EXPECT_EQ(ClassText(Class1_0), "1.0");
}

}  // namespace
}  // namespace zqv::t30
