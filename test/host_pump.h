#pragma once

#include <QSocketNotifier>

// Runs the component's notices inside the Qt event loop of the calling thread: the notice queue
// is readable while notices wait, and every wake runs all of them. Nested loops (a modal message
// box) keep running notices too, since the notifier stays armed while one is handled.
class THostPump {
 public:
  THostPump();

 private:
  QSocketNotifier notifier_;
};
