#include "zqv/worker/class1_call.h"

#include <algorithm>
#include <utility>

#include "zqv/faxfile/t4_rows.h"
#include "zqv/os/clock.h"
#include "zqv/protocol/t30/hangup_codes.h"
#include "zqv/protocol/t30/hdlc_bits.h"
#include "zqv/protocol/t30/page_data.h"
#include "zqv/worker/class1_pages.h"

namespace zqv {
namespace {

using t30::TClass1Result;

// Limits of the steps no T.30 timer bounds.
constexpr std::int64_t CommandMs = 5000;
constexpr std::int64_t DialMs = 70000;
constexpr std::int64_t TrainingMs = 10000;  // the check follows its DCS within 75 ms
constexpr std::int64_t FrameMs = 10000;     // one frame: at 300 bit/s, 100 octets take 3 s
constexpr std::size_t FrameMost = 512;
constexpr std::size_t TrainingMost = 64 * 1024;
constexpr std::size_t PageMost = 8u << 20;
// How long a page at its rate may take to receive: the longest page a machine sends (about
// 2800 lines of 1 KB) at 2400 bit/s is under three minutes.
constexpr std::int64_t PageMs = 300000;

std::string Number(std::int32_t n) {
  return std::to_string(n);
}

// Silences are set in units of 10 ms.
std::string Tens(std::int32_t ms) {
  return Number((ms + 9) / 10);
}

}  // namespace

TClass1Call::TClass1Call(TClass1Port& port, t30::TSessionOptions options)
    : port_(port), session_(std::move(options)) {}

void TClass1Call::Begin(std::string dialCommand) {
  dialCommand_ = std::move(dialCommand);
  framesOpen_ = dialCommand_.empty();
  actions_ = session_.Start();
}

void TClass1Call::SetPages(std::vector<std::string> pages) {
  pages_ = std::move(pages);
  session_.SetPages(static_cast<std::uint32_t>(pages_.size()));
}

TPortEnd TClass1Call::Run(TUntil until) {
  while (!ended_) {
    // The notices first, up to the command that ends the answer.
    std::optional<t30::TAction> command;
    for (const t30::TAction& action : actions_) {
      if (const auto* start = std::get_if<t30::TStartTimer>(&action)) {
        deadlines_[static_cast<std::size_t>(start->Timer)] = MonotonicMs() + start->Milliseconds;
      } else if (const auto* stop = std::get_if<t30::TStopTimer>(&action)) {
        deadlines_[static_cast<std::size_t>(stop->Timer)].reset();
      } else if (const auto* kept = std::get_if<t30::TKeepPage>(&action)) {
        if (keep_ && session_.Settings()) {
          const t30::TSettings& settings = *session_.Settings();
          if (settings.Ecm) {
            // The frames' last octets after the RTC are padding, no part of the page.
            const auto pages = t30::SplitPages(kept->Data, settings.TwoDimensional);
            keep_(pages.empty() ? kept->Data : pages.front(), settings);
          } else {
            keep_(page_, settings);
          }
        }
      } else if (const auto* hangUp = std::get_if<t30::THangUp>(&action)) {
        ended_ = true;
        code_ = hangUp->Code;
      } else {
        command = action;
      }
    }
    actions_.clear();
    if (ended_) break;
    if (!command) {
      // A session always ends its answer with a command or a hang-up.
      ended_ = true;
      code_ = t30::hangup::ModemError;
      break;
    }
    if (until == TUntil::PageDue && std::holds_alternative<t30::TSendPage>(*command)) {
      actions_ = {*command};
      return TPortEnd::Done;
    }
    const std::optional<t30::TEvent> event = Execute(*command);
    if (interrupted_) {
      ended_ = true;
      code_ = t30::hangup::ModemError;
      return *interrupted_;
    }
    if (!event) break;  // the dial brought no call
    actions_ = session_.Handle(*event);
  }
  return TPortEnd::Done;
}

bool TClass1Call::Failed(const TPortAnswer& answer) {
  if (answer.End == TPortEnd::Stopped || answer.End == TPortEnd::Gone) {
    interrupted_ = answer.End;
    return true;
  }
  return false;
}

std::optional<t30::TEvent> TClass1Call::Execute(const t30::TAction& action) {
  if (!std::holds_alternative<t30::TReceiveDataFrame>(action)) {
    // Frames of a carrier the session no longer reads (the RCPs after the first) are dropped.
    dataFrames_.clear();
    dataEnded_ = false;
  }
  if (const auto* send = std::get_if<t30::TSendFrames>(&action))
    return SendFrames(send->Frames, "AT+FTH=3");
  if (std::holds_alternative<t30::TReceiveFrame>(action))
    return ReceiveFrame("AT+FRH=3", FrameMost);
  if (const auto* silence = std::get_if<t30::TSendSilence>(&action))
    return Silence("AT+FTS=", silence->Milliseconds);
  if (const auto* silence = std::get_if<t30::TAwaitSilence>(&action))
    return Silence("AT+FRS=", silence->Milliseconds);
  if (const auto* training = std::get_if<t30::TSendTraining>(&action))
    return Transmit("AT+FTM=" + Number(t30::ModemCode(training->Rate, true)),
                    std::string(training->Octets, '\0'), t30::BitRate(training->Rate));
  if (const auto* receive = std::get_if<t30::TReceiveTraining>(&action))
    return ReceiveTraining(*receive);
  if (const auto* page = std::get_if<t30::TSendPage>(&action)) {
    const t30::TSettings& settings = page->Settings;
    const std::string data = page->Page < pages_.size()
                                 ? t30::FillScanLines(Class1PageData(pages_[page->Page], settings),
                                                      t30::ScanLineBits(t30::BitRate(settings.Rate),
                                                                        settings.ScanTimeMs))
                                 : std::string();
    // In error correction the session sends the page itself, in frames.
    if (settings.Ecm) return t30::TPageTaken{data};
    return Transmit("AT+FTM=" + Number(t30::ModemCode(settings.Rate, false)), data,
                    t30::BitRate(settings.Rate));
  }
  if (const auto* receive = std::get_if<t30::TReceivePage>(&action)) return ReceivePage(*receive);
  if (const auto* send = std::get_if<t30::TSendDataFrames>(&action)) {
    // Modems frame only at the low rate: the frames go out as data, framed here.
    const std::int32_t bitRate = t30::BitRate(send->Rate);
    return Transmit("AT+FTM=" + Number(t30::ModemCode(send->Rate, send->LongTraining)),
                    t30::HdlcBits(send->Frames, std::max<std::size_t>(8, bitRate / 400)), bitRate);
  }
  if (const auto* receive = std::get_if<t30::TReceiveDataFrame>(&action))
    return ReceiveDataFrame(*receive);
  return t30::TCommandDone{t30::TResult::Error};
}

std::optional<t30::TEvent> TClass1Call::SendFrames(const std::vector<t30::TFrame>& frames,
                                                   const std::string& command) {
  const t30::TCommandDone failed{t30::TResult::Error};
  for (const t30::TFrame& frame : frames) {
    if (!framesOpen_) {
      const TPortAnswer open = port_.Command(command, CommandMs);
      if (Failed(open)) return std::nullopt;
      if (open.Result != TClass1Result::Connect) return failed;
    }
    const std::vector<std::uint8_t> octets = t30::EncodeFrame(frame);
    const TPortAnswer sent = port_.SendFrame(std::string(octets.begin(), octets.end()), FrameMs);
    if (Failed(sent)) return std::nullopt;
    // CONNECT: the modem takes the next frame as it is; OK: it has closed the group.
    if (sent.Result == TClass1Result::Connect) {
      framesOpen_ = true;
    } else if (sent.Result == TClass1Result::Ok) {
      framesOpen_ = false;
    } else {
      framesOpen_ = false;
      return failed;
    }
  }
  framesOpen_ = false;
  return t30::TCommandDone{t30::TResult::Ok};
}

std::optional<std::pair<t30::TTimer, std::int64_t>> TClass1Call::NextDeadline() const {
  std::optional<std::pair<t30::TTimer, std::int64_t>> next;
  for (std::size_t t = 0; t < deadlines_.size(); ++t)
    if (deadlines_[t] && (!next || *deadlines_[t] < next->second))
      next = std::pair{static_cast<t30::TTimer>(t), *deadlines_[t]};
  return next;
}

std::optional<t30::TEvent> TClass1Call::ReceiveFrame(const std::string& receive, std::size_t most) {
  const bool dial = !dialCommand_.empty();
  const std::string command = dial ? std::exchange(dialCommand_, {}) : receive;
  const auto next = NextDeadline();
  const std::int64_t connectMs =
      dial ? DialMs : (next ? std::max<std::int64_t>(next->second - MonotonicMs(), 0) : DialMs);
  const TPortAnswer answer = port_.Receive(command, connectMs, FrameMs, most);
  if (Failed(answer)) return std::nullopt;
  const bool connected = answer.Text.find("CONNECT") != std::string::npos;
  if (dial && !connected && answer.End == TPortEnd::Done) {
    dialFailure_ = answer.Result;
    ended_ = true;
    code_ = t30::hangup::NoAnswer;
    return std::nullopt;
  }
  if (answer.End == TPortEnd::TimedOut) {
    if (!connected && next) {
      deadlines_[static_cast<std::size_t>(next->first)].reset();
      return t30::TTimerExpired{next->first};
    }
    return t30::TFrameBad{};
  }
  switch (answer.Result) {
    case TClass1Result::Ok: {
      const auto octets = std::vector<std::uint8_t>(answer.Data.begin(), answer.Data.end());
      if (const auto frame = t30::ParseFrame(octets)) return t30::TFrameReceived{*frame};
      return t30::TFrameBad{};
    }
    case TClass1Result::Error:
      if (connected) return t30::TFrameBad{};
      return t30::TCommandDone{t30::TResult::Error};
    case TClass1Result::NoCarrier:
      return t30::TCommandDone{t30::TResult::NoCarrier};
    case TClass1Result::CarrierMismatch:
      return t30::TCommandDone{t30::TResult::CarrierMismatch};
    default:
      return t30::TCommandDone{t30::TResult::Error};
  }
}

std::optional<t30::TEvent> TClass1Call::ReceiveTraining(const t30::TReceiveTraining& receive) {
  const TPortAnswer answer = port_.Receive("AT+FRM=" + Number(t30::ModemCode(receive.Rate, true)),
                                           TrainingMs, TrainingMs, TrainingMost);
  if (Failed(answer)) return std::nullopt;
  if (answer.Result == TClass1Result::CarrierMismatch)
    return t30::TCommandDone{t30::TResult::CarrierMismatch};
  if (answer.Result == TClass1Result::Error && answer.Data.empty())
    return t30::TCommandDone{t30::TResult::Error};
  if (answer.Data.empty()) return t30::TCommandDone{t30::TResult::NoCarrier};
  return t30::TTrainingReceived{std::vector<std::uint8_t>(answer.Data.begin(), answer.Data.end())};
}

std::optional<t30::TEvent> TClass1Call::ReceivePage(const t30::TReceivePage& receive) {
  const auto next = NextDeadline();
  const std::int64_t connectMs =
      next ? std::max<std::int64_t>(next->second - MonotonicMs(), 0) : TrainingMs;
  const TPortAnswer answer =
      port_.Receive("AT+FRM=" + Number(t30::ModemCode(receive.Settings.Rate, false)), connectMs,
                    PageMs, PageMost);
  if (Failed(answer)) return std::nullopt;
  const bool connected = answer.Text.find("CONNECT") != std::string::npos;
  if (answer.End == TPortEnd::TimedOut && !connected && next) {
    deadlines_[static_cast<std::size_t>(next->first)].reset();
    return t30::TTimerExpired{next->first};
  }
  if (!connected) {
    if (answer.Result == TClass1Result::CarrierMismatch)
      return t30::TCommandDone{t30::TResult::CarrierMismatch};
    if (answer.Result == TClass1Result::Error) return t30::TCommandDone{t30::TResult::Error};
    return t30::TCommandDone{t30::TResult::NoCarrier};
  }
  // What the modem passes on after the RTC, as the carrier drops, is no part of the page.
  const std::vector<std::string> pages =
      t30::SplitPages(answer.Data, receive.Settings.TwoDimensional);
  page_ = pages.empty() ? answer.Data : pages.front();
  const T4Layout layout{false, receive.Settings.TwoDimensional};
  // A page that holds no line, or was cut by its limit, is not one to confirm.
  const bool good = answer.End == TPortEnd::Done && CountT4Rows(page_, layout) > 0;
  return t30::TPageDataDone{good};
}

std::optional<t30::TEvent> TClass1Call::ReceiveDataFrame(const t30::TReceiveDataFrame& receive) {
  if (dataFrames_.empty()) {
    if (std::exchange(dataEnded_, false)) return t30::TCommandDone{t30::TResult::NoCarrier};
    const auto next = NextDeadline();
    const std::int64_t connectMs =
        next ? std::max<std::int64_t>(next->second - MonotonicMs(), 0) : TrainingMs;
    const TPortAnswer answer =
        port_.Receive("AT+FRM=" + Number(t30::ModemCode(receive.Rate, receive.LongTraining)),
                      connectMs, PageMs, PageMost);
    if (Failed(answer)) return std::nullopt;
    const bool connected = answer.Text.find("CONNECT") != std::string::npos;
    if (answer.End == TPortEnd::TimedOut && !connected && next) {
      deadlines_[static_cast<std::size_t>(next->first)].reset();
      return t30::TTimerExpired{next->first};
    }
    if (!connected) {
      if (answer.Result == TClass1Result::CarrierMismatch)
        return t30::TCommandDone{t30::TResult::CarrierMismatch};
      if (answer.Result == TClass1Result::Error) return t30::TCommandDone{t30::TResult::Error};
      return t30::TCommandDone{t30::TResult::NoCarrier};
    }
    // The carrier's frames, each handed to the session as it asks for the next.
    t30::THdlcReader reader;
    reader.Feed(answer.Data);
    for (const t30::THdlcFrame& found : reader.Take()) {
      const auto frame = found.Good ? t30::ParseFrame(found.Octets) : std::nullopt;
      if (frame)
        dataFrames_.push_back(t30::TFrameReceived{*frame});
      else
        dataFrames_.push_back(t30::TFrameBad{});
    }
    if (dataFrames_.empty()) return t30::TCommandDone{t30::TResult::NoCarrier};
    dataEnded_ = true;
  }
  t30::TEvent event = std::move(dataFrames_.front());
  dataFrames_.pop_front();
  return event;
}

std::optional<t30::TEvent> TClass1Call::Transmit(const std::string& command,
                                                 const std::string& data, std::int32_t bitRate) {
  const std::int64_t lineMs =
      static_cast<std::int64_t>(data.size()) * 8 * 1000 / std::max<std::int32_t>(bitRate, 1);
  const TPortAnswer answer = port_.Transmit(command, data, 2 * lineMs + 30000);
  if (Failed(answer)) return std::nullopt;
  return t30::TCommandDone{answer.End == TPortEnd::Done && answer.Result == TClass1Result::Ok
                               ? t30::TResult::Ok
                               : t30::TResult::Error};
}

std::optional<t30::TEvent> TClass1Call::Silence(const std::string& command, std::int32_t ms) {
  const TPortAnswer answer = port_.Command(command + Tens(ms), CommandMs);
  if (Failed(answer)) return std::nullopt;
  return t30::TCommandDone{answer.Result == TClass1Result::Ok ? t30::TResult::Ok
                                                              : t30::TResult::Error};
}

}  // namespace zqv
