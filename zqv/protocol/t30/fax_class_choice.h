#pragma once

#include <optional>
#include <string_view>

namespace zqv::t30 {

// The fax service classes a modem may list: 1 and 1.0 run the control procedure on the host,
// 2 and 2.0 in the modem.
enum class TServiceClass { Class1, Class1_0, Class2, Class2_0 };

// Whether an answer to AT+FCLASS=? (or AT#CLS=?) lists the class: "0,1,1.0,8",
// "(0,1,2,2.0,8)", "+FCLASS: 0-2,8" (a range of whole classes), with or without the echo.
bool ListsClass(std::string_view answer, TServiceClass serviceClass);

// The class a fax call takes from a listing: 2.0, then 1.0, then 1; class 2 only when
// takeClass2. Nothing when the listing holds none of them.
std::optional<TServiceClass> BestFaxClass(std::string_view answer, bool takeClass2);

// The class as AT+FCLASS= takes it ("1", "1.0", "2", "2.0").
std::string_view ClassText(TServiceClass serviceClass);

}  // namespace zqv::t30
