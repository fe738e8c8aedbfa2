#pragma once

namespace zqv {

// The fax service class a fax dial or answer runs: Auto takes the best one the modem lists
// (2.0, then 1.0, then 1); with the "#" voice set it tries AT#CLS=2.0 first, as it always did,
// and asks for the listing only when the modem refuses it. Class 1 and 1.0 run the fax
// procedure in the library; class 2 (the pre-standard dialect) is not run by the library.
enum class TFaxClass { Auto, Class1, Class1_0, Class2, Class2_0 };

}  // namespace zqv
