#include <algorithm>
#include <cstdio>
#include <utility>

#include "modemsim/session/modem_session.h"
#include "modemsim/voice/wav_file.h"

// Voice data phases: playing what the terminal transmits at the line pace, and sending voice
// while the terminal receives.

namespace zqv::sim {

ModemSession::Outcome ModemSession::StartTransmit(Clock::time_point now) {
  if (class_ != "8") return Outcome::Error;
  AnswerNow(scenario_.transmitAnswer, now);
  if (scenario_.transmitAnswer.find(kConnect) == std::string::npos) return Outcome::Done;
  mode_ = Mode::VoiceTransmit;
  record_.transmits.emplace_back();
  decoder_.Reset();
  afterDlePair_ = false;
  decoderState_.emplace();
  waveform_.reset();
  if (ActiveCodec() != Codec::Gsm) waveform_.emplace(ActiveCodec(), scenario_.imaOrder);
  periodBytes_ = InfoOf(ActiveCodec()).periodBytes;
  playBuffer_.clear();
  transmitClosed_ = false;
  playing_ = false;
  lastFrame_.reset();
  Log(LogEntry::Kind::Event, "voice transmit started");
  IncomingPlayStarted(now);
  Fire(Anchor::TransmitStart, now);
  return Outcome::Done;
}

void ModemSession::TakeTransmitBytes(Clock::time_point now) {
  VoiceTransmit& transmit = record_.transmits.back();
  std::size_t i = 0;
  while (i < pending_.size() && !transmitClosed_) {
    const DleDecoder::Step step = decoder_.Feed(pending_[i++]);
    // The first DLE of a pair or a code decodes to nothing yet.
    if (step.dataBytes == 0 && !step.isCode) continue;
    const bool afterPair = std::exchange(afterDlePair_, false);
    if (step.dataBytes > 0) {
      const auto n = static_cast<std::size_t>(step.dataBytes);
      transmit.data.append(n, step.data);
      FillFifo(step.data, n, now);
      afterDlePair_ = n == 1 && step.data == kDle;
    } else if (step.isCode && step.code == kEtx && scenario_.endAfterDlePair && !afterPair) {
      transmit.codes += step.code;  // taken as nothing: this modem wants DLE DLE first
    } else if (step.isCode && step.code == kEtx) {
      transmitClosed_ = true;
    } else if (step.isCode && step.code == kCan && V253()) {
      // Clears what is not played yet and ends the play at once.
      transmit.codes += step.code;
      playBuffer_.clear();
      transmitClosed_ = true;
    } else if (step.isCode) {
      transmit.codes += step.code;
    }
  }
  pending_.erase(0, i);  // what follows DLE ETX waits for command mode
  if (!playing_) StartPlaying(now);
}

void ModemSession::StartPlaying(Clock::time_point now) {
  if (playBuffer_.size() >= periodBytes_) {
    // The first frame, or the first after running dry: played as soon as it is whole, and the
    // line's schedule starts again from it.
    PlayFrame(Clock::now());
    playing_ = true;
    tick_ = timers_.Add(now + scenario_.framePeriod,
                        [this](Clock::time_point due) { TransmitTick(due); });
  } else if (transmitClosed_) {
    EndTransmit(now);
  }
}

void ModemSession::TransmitTick(Clock::time_point due) {
  tick_.reset();
  if (playBuffer_.size() >= periodBytes_) {
    PlayFrame(Clock::now());
    tick_ = timers_.Add(due + scenario_.framePeriod,
                        [this](Clock::time_point next) { TransmitTick(next); });
  } else if (transmitClosed_) {
    EndTransmit(due);
  } else {
    ++record_.transmits.back().lateFrames;
    playing_ = false;
  }
}

void ModemSession::PlayFrame(Clock::time_point now) {
  VoiceTransmit& transmit = record_.transmits.back();
  const std::string frame = playBuffer_.substr(0, periodBytes_);
  playBuffer_.erase(0, periodBytes_);
  FifoDrained(now);
  if (lastFrame_) {
    const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - *lastFrame_);
    transmit.maxGap = std::max(transmit.maxGap, gap);
  }
  lastFrame_ = now;
  if (waveform_) {
    // Any bytes are voice in these codecs.
    ++transmit.goodFrames;
    const auto pcm = waveform_->Decode(frame);
    transmit.samples.insert(transmit.samples.end(), pcm.begin(), pcm.end());
    return;
  }
  if (!IsWellFramed(frame)) {
    ++transmit.badFrames;
    return;
  }
  ++transmit.goodFrames;
  const std::string gsm = frame.substr(2, kGsmFrameSize);
  transmit.frames.push_back(gsm);
  const auto pcm = decoderState_->Decode(gsm);
  if (!pcm) {
    ++transmit.undecodable;
    return;
  }
  transmit.samples.insert(transmit.samples.end(), pcm->begin(), pcm->end());
}

void ModemSession::EndTransmit(Clock::time_point now) {
  VoiceTransmit& transmit = record_.transmits.back();
  if (tick_) timers_.Cancel(*tick_);
  tick_.reset();
  if (!playBuffer_.empty()) ++transmit.badFrames;  // a piece of a frame before DLE ETX
  playBuffer_.clear();
  FifoDrained(now);
  playing_ = false;
  decoderState_.reset();
  waveform_.reset();
  mode_ = Mode::Command;
  transmit.ended = true;
  Answer(V253() ? kOk : kVcon, now);
  if (!scenario_.playedWav.empty() && !WriteWav(scenario_.playedWav, record_.AllSamples()))
    Log(LogEntry::Kind::Event, "cannot write " + scenario_.playedWav.string());
  char summary[160];
  std::snprintf(summary, sizeof summary,
                "voice transmit ended: %d frames, %d bad, %d undecodable, %d late, largest gap "
                "%.1f ms",
                transmit.goodFrames, transmit.badFrames, transmit.undecodable, transmit.lateFrames,
                static_cast<double>(transmit.maxGap.count()) / 1000.0);
  Log(LogEntry::Kind::Event, summary);
}

ModemSession::Outcome ModemSession::StartReceive(Clock::time_point now) {
  if (class_ != "8") return Outcome::Error;
  AnswerNow(scenario_.receiveAnswer, now);
  if (scenario_.receiveAnswer.find(kConnect) == std::string::npos) return Outcome::Done;
  mode_ = Mode::VoiceReceive;
  record_.receives.emplace_back();
  receivePos_ = 0;
  decoder_.Reset();
  afterDlePair_ = false;
  waveform_.reset();
  if (ActiveCodec() != Codec::Gsm) waveform_.emplace(ActiveCodec(), scenario_.imaOrder);
  PrepareReceiveVoice();
  tick_ = timers_.Add(now + scenario_.commandDelay + scenario_.framePeriod,
                      [this](Clock::time_point due) { ReceiveTick(due); });
  Log(LogEntry::Kind::Event, "voice receive started");
  Fire(Anchor::ReceiveStart, now);
  return Outcome::Done;
}

void ModemSession::ReceiveTick(Clock::time_point due) {
  std::string frame;
  std::size_t voiceSize = 0;
  if (waveform_) {
    voiceSize = receiveAudio_.size();
    std::vector<std::int16_t> period(kSamplesPerFrame, 0);
    if (receivePos_ < voiceSize) {
      const std::size_t n = std::min(kSamplesPerFrame, voiceSize - receivePos_);
      std::copy_n(receiveAudio_.begin() + static_cast<std::ptrdiff_t>(receivePos_), n,
                  period.begin());
      receivePos_ += n;
    }
    frame = waveform_->Encode(period);
  } else {
    voiceSize = receiveData_.size();
    frame = silence_;
    if (receivePos_ < voiceSize) {
      frame = receiveData_.substr(receivePos_, kVoiceFrameSize);
      receivePos_ += frame.size();
    }
  }
  Send(DleEncode(frame, scenario_.receiveUseSub), due);
  ++record_.receives.back().framesSent;
  if (receiveEndCode_ != 0 && receivePos_ >= voiceSize) {
    // The caller has said all: the tone that follows comes once, between frames.
    const char code = receiveEndCode_;
    receiveEndCode_ = 0;
    timers_.Add(due + receiveEndAfter_, [this, code](Clock::time_point at) {
      if (mode_ == Mode::VoiceReceive) SendCode(code, at);
    });
  }
  tick_ = timers_.Add(due + scenario_.framePeriod,
                      [this](Clock::time_point next) { ReceiveTick(next); });
}

void ModemSession::TakeReceiveBytes(Clock::time_point now) {
  if (V253()) {
    // Only DLE ! ends the receive; whatever else comes is dropped.
    std::size_t i = 0;
    while (i < pending_.size()) {
      const DleDecoder::Step step = decoder_.Feed(pending_[i++]);
      if (step.dataBytes == 0 && !step.isCode) continue;  // half a pair
      const bool afterPair = std::exchange(afterDlePair_, false);
      if (step.dataBytes == 1 && step.data == kDle) afterDlePair_ = true;
      if (step.isCode && step.code == '!' && (afterPair || !scenario_.endAfterDlePair)) {
        pending_.erase(0, i);
        EndReceive(now);
        return;
      }
    }
    pending_.clear();
    return;
  }
  // Anything from the terminal ends the receive; the line it came in goes with it.
  const std::size_t cr = pending_.find('\r');
  pending_.erase(0, cr == std::string::npos ? pending_.size() : cr + 1);
  EndReceive(now);
}

void ModemSession::EndReceive(Clock::time_point now) {
  if (tick_) timers_.Cancel(*tick_);
  tick_.reset();
  waveform_.reset();
  mode_ = Mode::Command;
  record_.receives.back().ended = true;
  Send(std::string{kDle, kEtx}, now);
  Answer(kOk, now);
  Log(LogEntry::Kind::Event, "voice receive ended after " +
                                 std::to_string(record_.receives.back().framesSent) + " frames");
}

}  // namespace zqv::sim
