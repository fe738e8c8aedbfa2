// A complete host of the component: opens the modem on port COMn, dials a number, plays a
// voice file, hangs up, closes the port and ends.
//
//   zqv-example-call PORT NUMBER FILE     e.g. zqv-example-call 2 5551234 greeting.wav
//
// Exit status: 0 every request succeeded, 1 one failed (its name is printed), 2 bad arguments.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "zqv/zqv.h"

namespace {

// Posts one request and pumps the component's notices until it completes or time runs out.
bool Run(zqv::TZQV& modem, const char* name, const std::function<void()>& request, int limitMs,
         const std::function<bool()>& succeeded = {}) {
  bool done = false;
  modem.SetOnComplete([&](zqv::TObject*) {
    modem.TakeOperation();
    done = true;
  });
  request();
  // The component's own limits end every request; this one only guards against a lost notice.
  for (int waited = 0; !done && waited < limitMs + 5000; waited += 100) {
    if (zqv::WaitMessage(100)) zqv::ProcessMessages();
  }
  const bool ok = done && (succeeded ? succeeded() : modem.LastError() == 0);
  std::printf("%s: %s\n", name, ok ? "ok" : "failed");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: %s PORT NUMBER FILE\n", argv[0]);
    return 2;
  }
  const std::string number = argv[2];
  const std::string file = argv[3];

  zqv::TZQV modem(nullptr);  // events run on this thread, inside zqv::ProcessMessages()
  modem.SetCommPort(std::atoi(argv[1]));
  modem.SetOnResponse(
      [&](zqv::TObject*) { std::printf("modem: %zu bytes\n", modem.GetResponse().size()); });

  const auto open = [&] { modem.OpenPort(true); };
  const auto dial = [&] { modem.Dial(number); };
  const auto play = [&] { modem.PlayFiles(file, 60000); };
  const auto hangUp = [&] { modem.HangUp(); };
  const auto close = [&] { modem.OpenPort(false); };
  // Closing sets no result of its own: it succeeded when the port is closed.
  const auto closed = [&] { return !modem.IsPortOpen(); };

  if (!Run(modem, "open", open, 2000)) {
    std::fprintf(stderr, "COM%d could not be opened: %s\n", modem.CommPort(),
                 modem.ErrorText().c_str());
    return 1;
  }
  const bool called = Run(modem, "dial", dial, 60000) && Run(modem, "play", play, 60000);
  // Hang up even after a failed dial: the call may be half set up.
  const bool hungUp = Run(modem, "hangup", hangUp, 3000);
  const bool portClosed = Run(modem, "close", close, 1000, closed);
  return called && hungUp && portClosed ? 0 : 1;
}
