#include "zqv/protocol/response_text.h"

#include <string_view>

namespace zqv {

std::string AfterConnect(const std::string& text) {
  static constexpr std::string_view kConnect = "\r\nCONNECT\r\n";
  const std::size_t at = text.find(kConnect);
  return at == std::string::npos ? std::string() : text.substr(at + kConnect.size());
}

}  // namespace zqv
