#pragma once

#include <string_view>

namespace zqv {

// The voice command set the component speaks: the "#" set of the older voice modems (every
// byte as it always was), the ITU set (AT+FCLASS=8, AT+VTX, AT+VRX, ...), or, at open, the one
// the modem has.
enum class TDialect { Hash, V253, Auto };

// Whether an open, every hang-up and every init string are followed by the command that turns
// the modem's caller ID on (AT+VCID=1, else AT#CID=1): Default sends it with the ITU set and
// not with the "#" set (whose bytes stay as they always were: its hosts turn caller ID on in
// their init string), On with either, Off with neither.
enum class TCallerIdReporting { Default, On, Off };

// The component's init string until the host gives its own: the "#" set's voice class and
// line selection, which a modem of the ITU set refuses.
inline constexpr std::string_view kHashInitString = "AT&H1&R2&I0#CLS=8#VLS=0";
// What an ITU modem gets in its place: result codes on (Q0) and in words (V1), which the link
// matches, and echo as the "#" modems have it. No ATZ or AT&F: they would reload a stored or
// factory profile over the flow control the port was set up for, and many modems ignore what
// follows a Z on the same line.
inline constexpr std::string_view kV253InitString = "ATE1Q0V1";

}  // namespace zqv
