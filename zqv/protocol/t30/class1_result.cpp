#include "zqv/protocol/t30/class1_result.h"

#include <array>
#include <utility>

namespace zqv::t30 {
namespace {

constexpr std::string_view Connect = "\r\nCONNECT\r\n";

constexpr auto Results = std::to_array<std::pair<std::string_view, TClass1Result>>({
    {"\r\nOK\r\n", TClass1Result::Ok},
    {Connect, TClass1Result::Connect},
    {"\r\nERROR\r\n", TClass1Result::Error},
    {"\r\nNO CARRIER\r\n", TClass1Result::NoCarrier},
    {"\r\n+FCERROR\r\n", TClass1Result::CarrierMismatch},
    {"\r\nBUSY\r\n", TClass1Result::Busy},
    {"\r\nNO DIALTONE\r\n", TClass1Result::NoDialTone},
    {"\r\nNO DIAL TONE\r\n", TClass1Result::NoDialTone},
});

}  // namespace

TClass1Result LastResult(std::string_view text) {
  TClass1Result last = TClass1Result::None;
  std::size_t lastAt = 0;
  for (const auto& [pattern, result] : Results) {
    const std::size_t at = text.rfind(pattern);
    if (at != std::string_view::npos && (last == TClass1Result::None || at > lastAt)) {
      last = result;
      lastAt = at;
    }
  }
  return last;
}

std::string_view AfterLastConnect(std::string_view text) {
  const std::size_t at = text.rfind(Connect);
  return at == std::string_view::npos ? text : text.substr(at + Connect.size());
}

}  // namespace zqv::t30
