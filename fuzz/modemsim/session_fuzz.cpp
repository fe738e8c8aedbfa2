// The simulated modem's session on arbitrary terminal bytes: commands, voice and fax data in
// whatever order they come. Each piece starts with a byte whose low six bits give its length
// and whose high two bits how much time passes before it; the session takes no more than it
// asks for, as the simulator's loop gives it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "modemsim/session/modem_session.h"

using zqv::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  using zqv::sim::Clock;
  zqv::sim::Scenario scenario;
  zqv::sim::Script script;
  zqv::sim::Recording record;
  zqv::sim::OutputQueue out;
  const zqv::sim::LogFn log;
  zqv::sim::ModemSession session(scenario, script, record, out, log);

  static constexpr Clock::duration kSteps[] = {0ms, 7ms, 150ms, 3s};
  Clock::time_point now{};
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t head = data[at++];
    now += kSteps[head >> 6];
    session.RunTimers(now);
    std::size_t length = std::min<std::size_t>(head & 63u, size - at);
    const std::size_t allowed = session.InputAllowance(now);
    if (length > allowed) length = allowed;
    session.OnInput(std::string_view(reinterpret_cast<const char*>(data) + at, length), now);
    at += length;
  }
  // Let every call, page and voice transfer that was started play out.
  for (int i = 0; i < 20; ++i) {
    now += 500ms;
    session.RunTimers(now);
  }
  for (const auto& line : record.commandLines) Require(!line.empty() && line.back() == '\r');
  return 0;
}
