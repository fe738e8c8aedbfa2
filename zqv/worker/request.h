#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zqv/base/memory_stream.h"
#include "zqv/os/staged_file.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/worker/voice_dialect.h"

namespace zqv {

// The values one request brings to the worker, travelling in its message so that a request
// queued behind another runs with what it was given. A value left empty leaves the worker's
// field as it is.
struct TRequest {
  std::optional<std::string> number = {};               // dial, fax dial
  std::optional<std::int32_t> timeout = {};             // DTMF wait, play, fax page
  std::optional<std::int32_t> maxDigits = {};           // DTMF wait
  std::optional<std::string> endOfInput = {};           // DTMF wait
  std::optional<TMemoryStream> data = {};               // play, fax page: the prepared bytes
  std::optional<TDialect> dialect = {};                 // open: the voice command set
  std::optional<CodecPreference> codecPreference = {};  // open: what the codec choice weighs
  std::optional<NibbleOrder> imaOrder = {};             // open: of IMA ADPCM on the line
  std::optional<std::string> file = {};     // fax receive: where the pages go; record: the WAV
  std::optional<std::string> localId = {};  // fax answer
  std::optional<TFileExisting> fileExisting = {};  // fax receive, record: when `file` exists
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
