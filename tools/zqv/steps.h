#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqv::cli {

enum class StepKind {
  Open,
  Close,
  Dial,
  HangUp,
  Dtmf,
  Play,
  StopAfter,
  Fax,
  WaitRing,
  FaxReceive,
  Answer,
  Record,
  // The answer machine's own: the call that is up, taken as a fax (no ring waited for).
  FaxAnswer
};

// One step of a call, as given on the command line.
struct Step {
  StepKind kind = StepKind::Open;
  std::string number;      // dial, fax
  std::string files;       // play, fax: names between commas, as the component takes them;
                           // fax-receive, fax-answer: the TIFF file written; record: the WAV
                           // written
  std::int32_t count = 0;  // dtmf; record: its length in seconds
  std::optional<std::int32_t> limitMs;  // the time limit given, or the stop-after delay
  std::string converted;                // play, fax: the list the component gets when files were
                                        // converted; fax-receive FILE.pdf: the TIFF it writes
  bool untilCall = false;               // wait-ring: the limit only stands for "until a call comes"
  // fax-receive, fax-answer: the pages also as a PDF, besides the TIFF (fax-receive FILE.pdf:
  // the TIFF is `converted`).
  bool pdf = false;

  // The file list as the component takes it.
  const std::string& ComponentFiles() const { return converted.empty() ? files : converted; }

  // The step as the user wrote it, e.g. "dial 5551234".
  std::string Text() const;
};

// Limits used when a step names none.
inline constexpr std::int32_t kDefaultDtmfMs = 10000;
inline constexpr std::int32_t kDefaultFaxMs = 300000;
inline constexpr std::int32_t kDefaultRingMs = 30000;
// The longest record, so that its limit in milliseconds fits the component's.
inline constexpr std::int32_t kMostRecordSeconds = 86400;
// A play without a limit gets its expected length plus this much.
inline constexpr std::int32_t kPlaySlackMs = 10000;

// The names in a file list, exactly as the component splits it: the text between two commas,
// blanks included; empty names are left out.
std::vector<std::string> SplitFileList(const std::string& files);

}  // namespace zqv::cli
