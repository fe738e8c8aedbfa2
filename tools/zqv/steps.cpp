#include "tools/zqv/steps.h"

#include "zqv/tool_support.h"

namespace zqv::cli {

std::string Step::Text() const {
  std::string text;
  switch (kind) {
    case StepKind::Open:
      text = "open";
      break;
    case StepKind::Close:
      text = "close";
      break;
    case StepKind::Dial:
      text = "dial " + number;
      break;
    case StepKind::HangUp:
      text = "hangup";
      break;
    case StepKind::Dtmf:
      text = "dtmf " + std::to_string(count);
      break;
    case StepKind::Play:
      text = "play " + files;
      break;
    case StepKind::StopAfter:
      return "stop-after " + std::to_string(limitMs.value_or(0));
    case StepKind::Fax:
      text = "fax " + number + " " + files;
      break;
    case StepKind::WaitRing:
      text = "wait-ring";
      break;
    case StepKind::FaxReceive:
      text = "fax-receive " + files;
      break;
    case StepKind::Answer:
      text = "answer";
      break;
    case StepKind::Record:
      return "record " + files + " " + std::to_string(count);
    case StepKind::FaxAnswer:
      text = "fax-answer " + files;
      break;
  }
  if (limitMs) text += " " + std::to_string(*limitMs);
  return text;
}

std::vector<std::string> SplitFileList(const std::string& files) {
  return zqv::SplitFileList(files);
}

}  // namespace zqv::cli
