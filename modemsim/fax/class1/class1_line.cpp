#include "modemsim/fax/class1/class1_line.h"

#include <spandsp.h>
#include <spandsp/expose.h>

#include <array>
#include <stdexcept>

// spandsp's private structures are reached for what its API has no call for: the modem's echo,
// whether it is in a data phase or waiting, and the far end's faults.

namespace zqv::sim {
namespace {

constexpr std::uint8_t kXBit = 0x01;  // set in frames from the calling machine
constexpr std::uint8_t kFcd = 0x06;   // an error correction data frame

std::string FrameName(std::uint8_t fcf) {
  return t30_frametype(fcf);
}

}  // namespace

struct Class1Line::Hooks {
  static int AtOutput(at_state_t*, void* user, const std::uint8_t* bytes, std::size_t len) {
    auto* line = static_cast<Class1Line*>(user);
    line->output_(std::string_view(reinterpret_cast<const char*>(bytes), len));
    return static_cast<int>(len);
  }
  static int ModemControl(t31_state_t*, void* user, int op, const char* num) {
    auto* line = static_cast<Class1Line*>(user);
    switch (op) {
      case AT_MODEM_CONTROL_CALL:
        line->control_(Control::Dial);
        break;
      case AT_MODEM_CONTROL_ANSWER:
        line->control_(Control::Answer);
        break;
      case AT_MODEM_CONTROL_HANGUP:
      case AT_MODEM_CONTROL_ONHOOK:
        line->control_(Control::HangUp);
        break;
      case AT_MODEM_CONTROL_CTS:
        // The modem's buffer for the terminal's data filled (null) or drained again.
        line->ready_ = num != nullptr;
        break;
      default:
        break;
    }
    return 0;
  }
  static void Frame(t30_state_t*, void* user, int incoming, const std::uint8_t* msg, int len) {
    if (len >= 3) static_cast<Class1Line*>(user)->FarEndFrame(incoming != 0, msg[2]);
  }
  static void PhaseE(t30_state_t* t30, void* user, int result) {
    auto* line = static_cast<Class1Line*>(user);
    if (!line->call_) return;
    t30_stats_t stats;
    t30_get_transfer_statistics(t30, &stats);
    line->call_->pagesSent = stats.pages_tx;
    line->call_->pagesReceived = stats.pages_rx;
    const char* ident = t30_get_rx_ident(t30);
    line->call_->remoteId = ident != nullptr ? ident : "";
    line->call_->completion = result;
    const char* text = t30_completion_code_to_str(result);
    line->call_->completionText = text != nullptr ? text : "";
    line->call_->ended = true;
    line->event_("far end done: " + line->call_->completionText);
  }
  static void SendFrame(void* user, const std::uint8_t* msg, int len) {
    static_cast<Class1Line*>(user)->SendFarFrame(msg, len);
  }
  static void ReceiveFrame(void* user, const std::uint8_t* msg, int len, int ok) {
    static_cast<Class1Line*>(user)->ReceiveFarFrame(msg, len, ok);
  }
};

void Class1Line::T31Free::operator()(t31_state_s* s) const {
  // t31_free leaves the modem's receive queue behind.
  queue_free(s->rx_queue);
  s->rx_queue = nullptr;
  t31_free(s);
}
void Class1Line::FaxFree::operator()(fax_state_s* s) const {
  fax_free(s);
}

Class1Line::Class1Line(OutputFn output, ControlFn control, EventFn event)
    : output_(std::move(output)), control_(std::move(control)), event_(std::move(event)) {
  modem_.reset(
      t31_init(nullptr, Hooks::AtOutput, this, Hooks::ModemControl, this, nullptr, nullptr));
  if (!modem_) throw std::runtime_error("t31_init failed");
  t31_set_transmit_on_idle(modem_.get(), 1);
  modem_->at_state.p.echo = 0;  // the command session echoes
}

Class1Line::~Class1Line() = default;

void Class1Line::FromTerminal(std::string_view bytes) {
  t31_at_rx(modem_.get(), bytes.data(), static_cast<int>(bytes.size()));
}

bool Class1Line::DataMode() const {
  const int mode = modem_->at_state.at_rx_mode;
  return mode != AT_MODE_ONHOOK_COMMAND && mode != AT_MODE_OFFHOOK_COMMAND;
}

bool Class1Line::Busy() const {
  return DataMode() || modem_->silence_awaited != 0 || modem_->at_state.ok_is_pending != 0;
}

void Class1Line::Connect(bool farEndCalls, const Class1Settings& settings) {
  settings_ = settings;
  far_.reset(fax_init(nullptr, farEndCalls ? 1 : 0));
  if (!far_) throw std::runtime_error("fax_init failed");
  fax_set_transmit_on_idle(far_.get(), 1);
  t30_state_t* t30 = fax_get_t30_state(far_.get());
  t30_set_tx_ident(t30, settings.farId.c_str());
  t30_set_ecm_capability(t30, settings.ecm ? 1 : 0);
  t30_set_supported_compressions(t30,
                                 T30_SUPPORT_T4_1D_COMPRESSION |
                                     (settings.twoDimensional ? T30_SUPPORT_T4_2D_COMPRESSION : 0));
  if (!settings.fine) t30_set_supported_resolutions(t30, T30_SUPPORT_STANDARD_RESOLUTION);
  if (farEndCalls) {
    t30_set_tx_file(t30, settings.sendFile.c_str(), -1, -1);
  } else {
    t30_set_rx_file(t30, settings.receiveFile.c_str(), -1);
  }
  t30_set_real_time_frame_handler(t30, Hooks::Frame, this);
  t30_set_phase_e_handler(t30, Hooks::PhaseE, this);
  // Frames the far end sends pass through its faults first.
  farSend_ = t30->send_hdlc_handler;
  farSendUser_ = t30->send_hdlc_user_data;
  t30->send_hdlc_handler = Hooks::SendFrame;
  t30->send_hdlc_user_data = this;
  call_ = Class1Call{};
  call_->farEndCalled = farEndCalls;
  trainingsToSpoil_ = settings.failTrainings;
  rtnToSend_ = settings.rtnPages;
  framesSent_ = 0;
  dataFramesReceived_ = 0;
  farReceive_ = nullptr;
  spoiling_ = false;
  t31_call_event(modem_.get(), farEndCalls ? AT_CALL_EVENT_ANSWERED : AT_CALL_EVENT_CONNECTED);
}

void Class1Line::NoAnswer() {
  t31_call_event(modem_.get(), AT_CALL_EVENT_HANGUP);
}

void Class1Line::Ring() {
  t31_call_event(modem_.get(), AT_CALL_EVENT_ALERTING);
}

void Class1Line::Disconnect() {
  if (!far_) return;
  // A far end cut off before its phase E still reports how far it came.
  if (call_ && !call_->ended) t30_terminate(fax_get_t30_state(far_.get()));
  far_.reset();
  t31_call_event(modem_.get(), AT_CALL_EVENT_HANGUP);
}

void Class1Line::RunBlock() {
  std::array<std::int16_t, kBlockSamples> toFar{};
  std::array<std::int16_t, kBlockSamples> toModem{};
  const int sent = t31_tx(modem_.get(), toFar.data(), kBlockSamples);
  for (int i = sent; i < kBlockSamples; ++i) toFar[static_cast<std::size_t>(i)] = 0;
  if (!far_) {
    t31_rx(modem_.get(), toModem.data(), kBlockSamples);
    return;
  }
  HookFarReceive();
  fax_rx(far_.get(), toFar.data(), kBlockSamples);
  if (spoiling_) {
    // A training it was told to refuse: its check of the zero run never passes.
    t30_state_t* t30 = fax_get_t30_state(far_.get());
    t30->tcf_current_zeros = 0;
    t30->tcf_most_zeros = 0;
  }
  const int got = fax_tx(far_.get(), toModem.data(), kBlockSamples);
  for (int i = got; i < kBlockSamples; ++i) toModem[static_cast<std::size_t>(i)] = 0;
  t31_rx(modem_.get(), toModem.data(), kBlockSamples);
}

void Class1Line::HookFarReceive() {
  if (settings_.spoilDataFrames.empty()) return;
  // The far end sets up its receiver again at each change of modem: wrap it each time.
  hdlc_rx_state_t& rx = far_->modems.hdlc_rx;
  if (rx.frame_handler == Hooks::ReceiveFrame) return;
  farReceive_ = rx.frame_handler;
  farReceiveUser_ = rx.frame_user_data;
  rx.frame_handler = Hooks::ReceiveFrame;
  rx.frame_user_data = this;
}

void Class1Line::ReceiveFarFrame(const std::uint8_t* msg, int len, int ok) {
  if (ok && msg != nullptr && len >= 3 && (msg[2] & ~kXBit) == kFcd) {
    ++dataFramesReceived_;
    for (const int n : settings_.spoilDataFrames) {
      if (n == dataFramesReceived_) {
        Note("~FCD " + std::to_string(len > 3 ? msg[3] : 0));
        ok = 0;
      }
    }
  }
  if (farReceive_) farReceive_(farReceiveUser_, msg, len, ok);
}

void Class1Line::FarEndFrame(bool incoming, std::uint8_t fcf) {
  const std::uint8_t type = static_cast<std::uint8_t>(fcf & ~kXBit);
  if (incoming && type == T30_DCS && trainingsToSpoil_ > 0) {
    --trainingsToSpoil_;
    spoiling_ = true;
  } else if (!incoming && (type == T30_CFR || type == T30_FTT)) {
    spoiling_ = false;
  }
  if (incoming) Note("<" + FrameName(type));
}

void Class1Line::Note(const std::string& entry) {
  if (call_) call_->frames.push_back(entry);
  event_("far end " + entry);
}

void Class1Line::SendFarFrame(const std::uint8_t* msg, int len) {
  if (msg == nullptr || len < 3) {
    farSend_(farSendUser_, msg, len);
    return;
  }
  ++framesSent_;
  const std::uint8_t type = static_cast<std::uint8_t>(msg[2] & ~kXBit);
  for (const int n : settings_.dropFrames) {
    if (n != framesSent_) continue;
    Note("-" + FrameName(type));
    if (type == kFcd) {
      // Its data frames go out one after the other as the line takes them: this one goes out
      // garbled (no address) and reaches the terminal as no frame.
      std::string frame(reinterpret_cast<const char*>(msg), static_cast<std::size_t>(len));
      frame[0] = 0;
      farSend_(farSendUser_, reinterpret_cast<const std::uint8_t*>(frame.data()), len);
      return;
    }
    // Lost on the line: the far end goes on as if it had gone.
    return;
  }
  if (type == T30_MCF && rtnToSend_ > 0) {
    // Its own state goes on as after MCF, so the page it kept stays kept.
    --rtnToSend_;
    std::string frame(reinterpret_cast<const char*>(msg), static_cast<std::size_t>(len));
    frame[2] = static_cast<char>(T30_RTN | (msg[2] & kXBit));
    Note(">" + FrameName(T30_RTN));
    farSend_(farSendUser_, reinterpret_cast<const std::uint8_t*>(frame.data()), len);
    return;
  }
  Note(">" + FrameName(type));
  farSend_(farSendUser_, msg, len);
}

}  // namespace zqv::sim
