#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zqv/link/modem.h"
#include "zqv/os/event.h"
#include "zqv/protocol/t30/class1_result.h"

namespace zqv {

// How one step on a class 1 line ended.
enum class TPortEnd : std::uint8_t { Done, TimedOut, Stopped, Gone };

struct TPortAnswer {
  TPortEnd End = TPortEnd::Done;
  t30::TClass1Result Result = t30::TClass1Result::None;  // the last result code
  std::string Text;                                      // what the modem answered
  std::string Data;                                      // what a receive brought
};

// The steps of a class 1 fax call on the link: commands, frame data after CONNECT, receives
// that end at DLE ETX or a result code, and transmits of DLE-coded data. Runs on the worker
// thread; every answer text goes to the note as it is read.
class TClass1Port {
 public:
  using TNote = std::function<void(const std::string& text)>;

  TClass1Port(TModem& modem, const TEvent& stop, TNote note);

  // The command (no CR) and the result code it ends with.
  TPortAnswer Command(const std::string& command, std::int64_t limitMs);
  // An HDLC frame after CONNECT: its octets DLE-coded and closed by DLE ETX, then the modem's
  // next result code (CONNECT for more frames, OK after the final one).
  TPortAnswer SendFrame(const std::string& octets, std::int64_t limitMs);
  // A command that receives (+FRH, +FRM, a class 1 dial): the data after CONNECT up to DLE ETX,
  // then its result code; or a result code with no CONNECT. connectMs bounds the wait for the
  // CONNECT, dataMs the data after it; at a limit the receive is ended and the answer is
  // TimedOut. At most `most` octets are kept.
  TPortAnswer Receive(const std::string& command, std::int64_t connectMs, std::int64_t dataMs,
                      std::size_t most);
  // A command that transmits (+FTM): the data after CONNECT, closed by DLE ETX, then OK.
  TPortAnswer Transmit(const std::string& command, const std::string& data, std::int64_t limitMs);

 private:
  // Reads the answer until it ends with a result code (after the last CONNECT, when a CONNECT
  // is not what ends it).
  TPortEnd AwaitResult(std::string& text, std::int64_t deadline, bool connectEnds);
  TPortEnd Wait(const TEvent& event, std::int64_t deadline);
  std::string Read();

  TModem& Modem_;
  const TEvent& Stop_;
  TNote Note_;
};

}  // namespace zqv
