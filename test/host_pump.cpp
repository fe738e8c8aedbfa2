#include "test/host_pump.h"

#include "zqv/zqv.h"

THostPump::THostPump() : notifier_(zqv::MessageQueueFd(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                   [] { zqv::ProcessMessages(); });
}
