#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/worker/code_meaning.h"
#include "zqv/worker/digit_store.h"
#include "zqv/worker/voice_dialect.h"

namespace zqv {

// The worker's side of a voice set's set-up: the commands the set sends and their answers.
class TVoiceSetLine {
 public:
  // One command that must be answered OK; a refusal or silence names it in the error text.
  virtual bool Step(const std::string& command) = 0;
  // One command whose answer does not matter; false when none came.
  virtual bool Try(const std::string& command) = 0;
  // The answer to the last command sent.
  virtual const std::string& LastAnswer() const = 0;
  // The request fails for this reason.
  virtual void Fail(std::string text) = 0;

 protected:
  ~TVoiceSetLine() = default;
};

// The command texts of a voice set, without the CR.
struct TVoiceTexts {
  std::string_view probe;         // answered with a class listing that holds 8 by its modems
  std::string_view transmit;      // start sending voice data
  std::string_view receive;       // start receiving voice data
  std::string_view transmitEnd;   // the result that ends a play after DLE ETX
  std::string_view abortReceive;  // bytes that ask the modem to end a receive
  std::string_view faxClass20;    // service class 2.0 for a fax call
};

// One voice command set: its texts and every rule in which its modems differ, chosen once at
// open. A set keeps what its set-up chose, for the set-up after a hang-up.
class TVoiceSet {
 public:
  TVoiceSet(TDialect dialect, const TVoiceTexts& texts) : dialect_(dialect), texts_(texts) {}
  virtual ~TVoiceSet() = default;
  TVoiceSet(const TVoiceSet&) = delete;
  TVoiceSet& operator=(const TVoiceSet&) = delete;

  TDialect Dialect() const { return dialect_; }
  const TVoiceTexts& Texts() const { return texts_; }

  // The init string this set sends for the one the host gave.
  virtual std::string InitFor(const std::string& init) const = 0;
  // Whether the answer to the init string lets the open go on: an answer that is not an ERROR.
  // A refusal or silence fails the request through line.
  virtual bool InitAccepted(const std::string& init, TVoiceSetLine& line) const;
  // After the init string: voice mode and a codec, chosen as preference asks. The coding of the
  // voice data on the line, none when the modem refused (line says why).
  virtual std::optional<VoiceCodecKind> SetUp(TVoiceSetLine& line,
                                              const CodecPreference& preference) = 0;
  // After ATH and the init string that follows it: what the hang-up may have undone.
  virtual void AfterHangUp(TVoiceSetLine& line) = 0;
  // What one DLE code means in this set.
  virtual CodeMeaning MeaningOf(char code) const = 0;
  // Whether the codes just collected end a voice receive; sliceEnded: one of them ended a
  // record slice.
  virtual bool EndsReceive(const DigitStore& digits, bool sliceEnded) const = 0;

 private:
  TDialect dialect_;
  TVoiceTexts texts_;
};

// The set asked for by name; none for Auto, which probes.
std::unique_ptr<TVoiceSet> NamedVoiceSet(TDialect dialect);
// The sets an Auto open probes for, in order.
std::vector<std::unique_ptr<TVoiceSet>> ProbedVoiceSets();
// The set the worker speaks until an open has settled one.
std::unique_ptr<TVoiceSet> FirstVoiceSet();
// Why an Auto open found no set.
inline constexpr const char* kNoVoiceSetText =
    "The modem has no voice class (AT#CLS=? and AT+FCLASS=? list no class 8)";

}  // namespace zqv
