#include <utility>

#include "modemsim/calls/caller_id.h"
#include "modemsim/session/modem_session.h"

// Incoming calls, one after another: rings, caller ID, and what the caller does once answered.

namespace zqv::sim {

void ModemSession::StartNextCall(Clock::time_point now) {
  if (incoming_ || callScheduled_ || script_.calls.empty() || mode_ == Mode::Gone) return;
  callScheduled_ = true;
  timers_.Add(now + script_.calls.front().after, [this](Clock::time_point due) {
    callScheduled_ = false;
    BeginIncoming(due);
  });
}

void ModemSession::BeginIncoming(Clock::time_point now) {
  if (script_.calls.empty()) return;
  incoming_ = ActiveCall{std::move(script_.calls.front()), ++callSerial_};
  script_.calls.pop_front();
  ++record_.incomingCalls;
  Log(LogEntry::Kind::Event, "incoming call");
  const int serial = callSerial_;
  const IncomingCall& call = incoming_->call;
  // A report before the first ring comes in a silence half a ring gap long.
  const bool before = call.CallerIdBefore();
  const Clock::time_point firstRing = before ? now + call.ringInterval / 2 : now;
  if (before) {
    timers_.Add(now, [this, serial](Clock::time_point due) {
      if (Ringing(serial)) SendCallerId(incoming_->call.callerId, due);
    });
  }
  for (int ring = 0; ring < call.rings; ++ring) {
    timers_.Add(firstRing + ring * call.ringInterval,
                [this, serial, ring](Clock::time_point due) { RingIncoming(serial, ring, due); });
  }
  timers_.Add(firstRing + call.rings * call.ringInterval, [this, serial](Clock::time_point due) {
    if (!Ringing(serial)) return;
    ringing_ = false;
    Log(LogEntry::Kind::Event, "the caller gave up");
    EndIncoming();
    // The next call need not wait for the terminal to say something.
    StartNextCall(due);
  });
}

void ModemSession::RingIncoming(int serial, int ring, Clock::time_point now) {
  if (!Ringing(serial)) return;
  ringing_ = true;
  ++record_.ringsSent;
  Answer(kRing, now);
  if (ring != 0 || incoming_->call.CallerIdBefore()) return;
  // The caller-ID signal comes in the silence after the first ring.
  timers_.Add(now + incoming_->call.ringInterval / 2, [this, serial](Clock::time_point due) {
    if (Ringing(serial)) SendCallerId(incoming_->call.callerId, due);
  });
}

void ModemSession::SendCallerId(const CallerId& id, Clock::time_point now) {
  if (!callerIdOn_) return;
  std::string report = CallerIdReport(id, incoming_ && incoming_->call.badChecksum);
  if (report.empty()) return;
  if (id.form == CallerIdForm::Dtmf) {
    // DLE codes, not a result: no framing of the V.253 set's numeric mode applies.
    Log(LogEntry::Kind::Answer, report);
    Send(std::move(report), now);
  } else {
    Answer(std::move(report), now);
  }
}

void ModemSession::WaitingCaller(int serial, Clock::time_point now) {
  if (!incoming_ || incoming_->serial != serial || !incoming_->answered || incoming_->gone) return;
  if (mode_ != Mode::Command) {
    // Reported once the modem can speak again: voice data is no place for it.
    timers_.Add(now + milliseconds(10),
                [this, serial](Clock::time_point due) { WaitingCaller(serial, due); });
    return;
  }
  Log(LogEntry::Kind::Event, "a second caller (call waiting)");
  CallerId id = *incoming_->call.waiting;
  id.form = incoming_->call.callerId.form;
  SendCallerId(id, now);
}

bool ModemSession::Ringing(int serial) const {
  return incoming_ && incoming_->serial == serial && !incoming_->answered;
}

void ModemSession::IncomingAnswered(Clock::time_point now) {
  if (!incoming_ || incoming_->answered) return;
  incoming_->answered = true;
  const IncomingCall& call = incoming_->call;
  if (!call.keys.empty()) RunAction(Action::Codes(call.keys, call.keysGap), now + call.keysAfter);
  if (call.waiting) {
    const int serial = incoming_->serial;
    timers_.Add(now + call.waitingAfter,
                [this, serial](Clock::time_point due) { WaitingCaller(serial, due); });
  }
  if (!call.faxPages.empty()) {
    const int serial = incoming_->serial;
    timers_.Add(now + call.callingToneAfter,
                [this, serial](Clock::time_point due) { CallingTone(serial, due); });
  }
}

void ModemSession::IncomingPlayStarted(Clock::time_point now) {
  if (!incoming_ || !incoming_->answered || incoming_->greetingSeen) return;
  incoming_->greetingSeen = true;
  if (!incoming_->call.hangUpInGreeting) return;
  const int serial = incoming_->serial;
  timers_.Add(now + *incoming_->call.hangUpInGreeting, [this, serial](Clock::time_point due) {
    if (!incoming_ || incoming_->serial != serial || incoming_->gone) return;
    incoming_->gone = true;
    Log(LogEntry::Kind::Event, "the caller hung up");
    SendCode('b', due);
  });
}

void ModemSession::EndIncoming() {
  incoming_.reset();
  ++record_.callsEnded;
}

void ModemSession::PrepareReceiveVoice() {
  // The scenario's voice, unless an answered caller brings its own.
  const std::vector<std::int16_t>* audio = nullptr;
  receiveEndCode_ = 0;
  if (incoming_ && incoming_->answered) {
    const IncomingCall& call = incoming_->call;
    static const std::vector<std::int16_t> kNothing;
    if (incoming_->gone) {
      audio = &kNothing;
      receiveEndCode_ = 's';
    } else {
      if (call.voice) audio = &*call.voice;
      receiveEndCode_ = call.endCode;
    }
    receiveEndAfter_ = call.endAfter;
  }
  if (waveform_) {
    if (audio) {
      receiveAudio_ = *audio;
    } else if (!scenario_.receiveSamples.empty()) {
      receiveAudio_ = scenario_.receiveSamples;
    } else {
      receiveAudio_ = DecodeFrames(scenario_.receiveVoice);
    }
  } else {
    if (audio) {
      receiveData_ = EncodeFrames(*audio);
    } else if (!scenario_.receiveVoice.empty() || scenario_.receiveSamples.empty()) {
      receiveData_ = scenario_.receiveVoice;
    } else {
      receiveData_ = EncodeFrames(scenario_.receiveSamples);
    }
  }
}

}  // namespace zqv::sim
