// An outside host: creates the component, closes a closed port and sees the completion.
#include <cstdio>

#include "zqv/zqv.h"

int main() {
  zqv::TZQV modem(nullptr);
  int completions = 0;
  modem.SetOnComplete([&](zqv::TObject*) { ++completions; });
  modem.OpenPort(false);
  for (int i = 0; i < 50 && completions == 0; ++i) {
    if (zqv::WaitMessage(100)) zqv::ProcessMessages();
  }
  const bool ok = completions == 1 && modem.IsReady() && modem.TakeOperation() == 8 &&
                  modem.LastError() == -1 && modem.Settings() == "38400,n,8,1";
  std::printf("%s\n", ok ? "ok" : "unexpected state");
  return ok ? 0 : 1;
}
