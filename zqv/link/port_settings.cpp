#include "zqv/link/port_settings.h"

#include "zqv/protocol/comm_settings.h"

namespace zqv {
namespace {

TCommSettings TextSettingsOf(const TLineSettings& line) {
  return {line.Baud, line.Parity, line.DataBits, line.StopBits};
}

TLineSettings LineSettingsOf(const TCommSettings& text) {
  return {text.Baud, text.Parity, text.DataBits, text.StopBits};
}

}  // namespace

TSerialPort::TSettingsResult ApplySettingsText(TSerialPort& port, std::string_view text,
                                               std::uint8_t flowControl) {
  using TResult = TSerialPort::TSettingsResult;
  const auto current = port.CurrentSettings();
  if (!current) return TResult::DeviceRefused;
  const auto parsed = ParseCommSettings(text, TextSettingsOf(*current));
  const TResult result =
      port.ApplySettings(parsed ? LineSettingsOf(*parsed) : *current, flowControl);
  return result == TResult::Applied && !parsed ? TResult::TextNotUnderstood : result;
}

}  // namespace zqv
