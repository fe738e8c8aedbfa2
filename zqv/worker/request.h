#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zqv/base/memory_stream.h"
#include "zqv/os/staged_file.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/worker/fax_class.h"
#include "zqv/worker/voice_dialect.h"

namespace zqv {

// The values one request brings to the worker, travelling in its message so that a request
// queued behind another runs with what it was given. Each request starts from these values:
// nothing is left over from an earlier one.
struct TRequest {
  std::string number = {};                 // dial, fax dial
  std::int32_t timeout = 0;                // DTMF wait, play, record, fax page, receive
  std::int32_t maxDigits = 4;              // DTMF wait
  std::string endOfInput = "#";            // DTMF wait
  std::optional<TMemoryStream> data = {};  // play, fax page: the prepared bytes (none: the
                                           // link's transmit data as it is)
  TDialect dialect = TDialect::Hash;       // open: the voice command set
  // Open: the caller-ID enable, and the T.35 country code for AT+GCI ("": none). They hold
  // until the next open.
  TCallerIdReporting callerIdReporting = TCallerIdReporting::Default;
  std::string country = {};
  // Open: what the codec choice weighs (unless told, the port of 38400 baud, 8N1).
  CodecPreference codecPreference = {std::nullopt, 3840};
  // Open: whether the modem's identity is read and the quirks known for it applied (the
  // component asks for it unless told not to).
  bool quirks = false;
  // Open: how long a line that stopped answering, or whose modem went away, is worked on
  // before it counts as lost (0: never: requests fail as they come, as without it).
  std::int32_t lineRecoveryMs = 0;
  NibbleOrder imaOrder = NibbleOrder::LowFirst;  // play, record: of IMA ADPCM on the line
  std::string file = {};                         // fax receive: where the pages go; record: the WAV
  std::string localId = {};                      // fax dial, fax answer: this station's id
  TFaxClass faxClass = TFaxClass::Class2_0;      // fax dial, fax answer: the service class
  TFileExisting fileExisting = TFileExisting::Refuse;  // fax receive, record: when `file` exists
};

// How a request ended, travelling in its UM_COMPLETE: the next request may already run when
// the host reads it.
struct TCompletion {
  bool result = false;
  std::string errorText;
  // What the fax call reported so far.
  std::string remoteId;
  std::int32_t pagesReceived = 0;
  // A record or a fax receive: the name its file was published under (empty: none).
  std::optional<std::string> writtenFile;
};

}  // namespace zqv
