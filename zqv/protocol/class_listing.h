#pragma once

#include <string_view>

namespace zqv {

// Whether an answer to AT+FCLASS=? or AT#CLS=? lists the voice class 8, as in "0,1,2,8",
// "(0,1,1.0,2,2.0,8)" or "+FCLASS: 0-2,8". An ERROR, or "8.0" or "80", is no voice class.
bool ListsVoiceClass(std::string_view answer);

}  // namespace zqv
