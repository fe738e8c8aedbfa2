#include "zqv/os/serial_port.h"

#include "zqv/os/port_names.h"

namespace zqv {

// The constructor and destructor are the backend's: they need the whole TDevice.

TSerialPort::TOpenResult TSerialPort::Open(const std::string& portName) {
  Close();
  openFailure_.clear();
  return OpenDevice(portName, ResolvePortName(portName));
}

TSerialPort::TOpenResult TSerialPort::Fail(TOpenResult result, std::string why) {
  openFailure_ = std::move(why);
  return result;
}

bool TSerialPort::IsOpen() const {
  return device_ != nullptr;
}

}  // namespace zqv
