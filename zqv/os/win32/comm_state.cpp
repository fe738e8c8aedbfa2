#include "zqv/os/win32/comm_state.h"

#include "zqv/os/serial_port.h"

namespace zqv::win32 {

TLineSettings SettingsOf(const DCB& dcb) {
  TLineSettings s;
  s.Baud = dcb.BaudRate != 0 ? dcb.BaudRate : s.Baud;
  s.DataBits = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
  s.StopBits = dcb.StopBits == ONESTOPBIT ? 1 : 2;
  switch (dcb.Parity) {
    case EVENPARITY:
      s.Parity = 'e';
      break;
    case ODDPARITY:
      s.Parity = 'o';
      break;
    case MARKPARITY:
      s.Parity = 'm';
      break;
    case SPACEPARITY:
      s.Parity = 's';
      break;
    default:
      s.Parity = 'n';
      break;
  }
  return s;
}

void SetLinkState(DCB& dcb, const TLineSettings& settings, std::uint8_t flowControl) {
  dcb.BaudRate = settings.Baud;
  dcb.ByteSize = settings.DataBits;
  dcb.StopBits = settings.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  switch (settings.Parity) {
    case 'e':
      dcb.Parity = EVENPARITY;
      break;
    case 'o':
      dcb.Parity = ODDPARITY;
      break;
    case 'm':
      dcb.Parity = MARKPARITY;
      break;
    case 's':
      dcb.Parity = SPACEPARITY;
      break;
    default:
      dcb.Parity = NOPARITY;
      break;
  }
  dcb.fBinary = TRUE;
  dcb.fParity = dcb.Parity != NOPARITY ? TRUE : FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (flowControl == kFlowHardware) {
    dcb.fOutxCtsFlow = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
  } else if (flowControl == kFlowXonXoff) {
    dcb.fOutxCtsFlow = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 2048;  // of the receive queue set up at open
    dcb.XoffLim = 512;
  }
}

}  // namespace zqv::win32
