#pragma once

namespace zqv {

// The fax service class a fax dial or answer runs. Class2_0, the default, is the class the
// component always ran, chosen with the voice set's own command (AT#CLS=2.0, AT+FCLASS=2.0)
// and nothing asked first. Auto asks the modem what it lists (AT+FCLASS=?) and takes the best:
// 2.0, then 1.0, then 1, then 2. Class 1 and 1.0 run the fax procedure in the library; class 2
// (the pre-standard dialect) runs it in the modem as 2.0 does, in words of its own.
enum class TFaxClass { Auto, Class1, Class1_0, Class2, Class2_0 };

}  // namespace zqv
