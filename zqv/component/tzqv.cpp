#include "zqv/component/tzqv.h"

#include <algorithm>
#include <stdexcept>

#include "zqv/component/file_list.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"
#include "zqv/os/notice_window.h"
#include "zqv/protocol/codec_choice.h"
#include "zqv/protocol/country_listing.h"
#include "zqv/voicefile/voice_file.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

TZQV::TZQV(TComponent* owner)
    : TCustomControl(owner), completion_(std::make_unique<TCompletion>()) {
  FWindow = std::make_unique<TNoticeWindow>([this](TMessage& message) { NoticeProc(message); });
  FCommPort = 1;
  FSettings = "38400,n,8,1";
  FInitString = kHashInitString;
  FResponse.clear();
  CreateWorker();
  using F = TControlStyleFlag;
  SetControlStyle(
      {F::csFramed, F::csSetCaption, F::csFixedWidth, F::csFixedHeight, F::csNoStdEvents});
  SetWidth(28);
  SetHeight(28);
  SetVisible(false);
}

TZQV::~TZQV() {
  FreeWorker();
  FWindow.reset();
}

void TZQV::CreateWorker() {
  modem_ = std::make_unique<TModem>();
  stopEvent_ = std::make_unique<TEvent>(false);
  FFaxModem = std::make_unique<TFaxModem>(*modem_, *stopEvent_, FWindow->Handle());
  TFaxModem& worker = *FFaxModem;
  worker.SetInitString(FInitString);
  worker.SetPort(FCommPort);
  worker.TakeDigits();
  worker.SetName("zqv-worker");
  worker.Resume();
}

void TZQV::FreeWorker() {
  auto guarded = [](auto&& step) {
    try {
      step();
    } catch (...) {
    }
  };
  stopEvent_->Set();
  bool ended = true;
  guarded([&] { ended = FFaxModem->WaitFor(1000); });
  // A worker that has not ended is released first: its release waits for its end, and only
  // then may its stop event and link go.
  if (!ended) guarded([&] { FFaxModem.reset(); });
  guarded([&] { stopEvent_.reset(); });
  guarded([&] { modem_.reset(); });
  guarded([&] { FFaxModem.reset(); });
}

void TZQV::Paint() {
  owner_.Check();
  SetWidth(28);
  SetHeight(28);
  TBitmap picture;
  try {
    picture.LoadFromResourceName("TZQV");
  } catch (...) {
    return;  // a missing picture leaves the control blank
  }
  Canvas().Draw(0, 0, picture);
}

void TZQV::SetSettings(const std::string& settings) {
  owner_.Check();
  FSettings = settings;
  modem_->SetSettings(FSettings);
}

void TZQV::SetCommPort(std::int32_t port) {
  owner_.Check();
  FCommPort = port;
  FFaxModem->SetPort(port);
}

void TZQV::SetInitString(const std::string& text) {
  owner_.Check();
  FInitString = text;
  FFaxModem->SetInitString(FInitString);
}

std::int32_t TZQV::LastError() const {
  owner_.Check();
  return completion_->result ? 0 : -1;
}

void TZQV::PostRequest(std::int32_t operation, std::uint32_t message) {
  PostRequest(operation, message, TRequest{});
}

void TZQV::PostRequest(std::int32_t operation, std::uint32_t message, TRequest request) {
  FOperation = operation;
  completion_->result = false;
  request.imaOrder = FImaNibbleOrder;
  if (FFaxModem->Post(message, std::move(request))) ++pending_;
}

void TZQV::SetCountry(const std::string& code) {
  owner_.Check();
  if (!code.empty() && !IsCountryCode(code))
    throw std::invalid_argument("a country is a T.35 code of two hex digits, such as B4");
  FCountry = code;
}

void TZQV::OpenPort(bool open) {
  owner_.Check();
  if (!open) {
    caller_ = {};
    PostRequest(opClose, worker_queue::UM_CLOSE);
    return;
  }
  lineState_ = TLineState::Up;
  const TCommSettings port = ParseCommSettings(FSettings, {}).value_or(TCommSettings{});
  PostRequest(opOpen, worker_queue::UM_INIT,
              {.dialect = FDialect,
               .callerIdReporting = FCallerIdReporting,
               .country = FCountry,
               .codecPreference = CodecPreference{FCodecOverride, PortBytesPerSecond(port)},
               .quirks = FQuirks,
               .lineRecoveryMs = FLineRecovery});
}

void TZQV::Dial(const std::string& number) {
  owner_.Check();
  PostRequest(opDial, worker_queue::UM_DIAL, {.number = number});
}

void TZQV::FaxDial(const std::string& number) {
  owner_.Check();
  PostRequest(opFaxDial, worker_queue::UM_FAXDIAL,
              {.number = number, .localId = FLocalId, .faxClass = FFaxClass});
}

void TZQV::WaitDTMF(std::int32_t count, std::int32_t timeout) {
  owner_.Check();
  PostRequest(opDTMF, worker_queue::UM_GETDTMF,
              {.timeout = timeout,
               .maxDigits = count,
               .endOfInput = FEndOfInput.empty() ? std::string(1, '\xFF') : FEndOfInput});
}

void TZQV::HangUp() {
  owner_.Check();
  caller_ = {};
  PostRequest(opHangUp, worker_queue::UM_HANGUP);
}

void TZQV::LoadFiles(const std::string& files, bool prepareVoice, TMemoryStream& result) {
  TMemoryStream loader;
  for (const std::string& name : SplitFileList(files)) {
    try {
      loader.LoadFromFile(name);
      loader.SetPosition(0);
      if (prepareVoice) PrepareVoiceFile(loader);
      loader.SetPosition(0);
      result.CopyFrom(loader, loader.Size());
      loader.Clear();
    } catch (const EFileTooLarge&) {
      throw;  // the host must hear of it: nothing is posted
    } catch (...) {
      // A file that cannot be read is skipped; the others still go.
      loader.Clear();
    }
  }
}

void TZQV::PlayFiles(const std::string& files, std::int32_t timeout) {
  owner_.Check();
  TMemoryStream result;
  LoadFiles(files, true, result);  // may throw before the request is begun
  PostRequest(opPlay, worker_queue::UM_PLAY, {.timeout = timeout, .data = std::move(result)});
}

void TZQV::SendFaxFiles(const std::string& files, std::int32_t timeout) {
  owner_.Check();
  TMemoryStream result;
  LoadFiles(files, false, result);  // may throw before the request is begun
  PostRequest(opFaxSend, worker_queue::UM_FAXSEND, {.timeout = timeout, .data = std::move(result)});
}

void TZQV::FaxAnswer() {
  owner_.Check();
  PostRequest(opFaxAnswer, worker_queue::UM_FAXANSWER,
              {.localId = FLocalId, .faxClass = FFaxClass});
}

void TZQV::ReceiveFaxPages(const std::string& file, std::int32_t timeout) {
  owner_.Check();
  PostRequest(opFaxReceive, worker_queue::UM_FAXRECEIVE,
              {.timeout = timeout, .file = file, .fileExisting = FFileExisting});
}

void TZQV::Answer() {
  owner_.Check();
  PostRequest(opAnswer, worker_queue::UM_ANSWER);
}

void TZQV::RecordFile(const std::string& file, std::int32_t timeout) {
  owner_.Check();
  PostRequest(opRecord, worker_queue::UM_RECORD,
              {.timeout = timeout, .file = file, .fileExisting = FFileExisting});
}

void TZQV::Stop() {
  owner_.Check();
  if (modem_->EndTransmitNow() == kModeReceive) modem_->AbortReceive();
}

std::string TZQV::GetDTMF() {
  owner_.Check();
  std::string digits = FFaxModem->TakeDigits();
  if (!digits.empty() && !FEndOfInput.empty() && digits.back() == FEndOfInput.front()) {
    digits.pop_back();
  }
  return digits;
}

std::string TZQV::GetResponse() {
  owner_.Check();
  std::string text;
  text.swap(FResponse);
  return text;
}

bool TZQV::IsReady() const {
  owner_.Check();
  return FFaxModem->Ready();
}

bool TZQV::PortGone() const {
  owner_.Check();
  return modem_->PortGone();
}

bool TZQV::IsPortOpen() const {
  owner_.Check();
  return FFaxModem->PortOpen();
}

std::int32_t TZQV::TakeOperation() {
  owner_.Check();
  const std::int32_t operation = FOperation;
  FOperation = 0;
  return operation;
}

std::string TZQV::ErrorText() const {
  owner_.Check();
  return completion_->errorText;
}

TDialect TZQV::ActiveDialect() const {
  owner_.Check();
  return FFaxModem->ActiveDialect();
}

std::string TZQV::VoiceCodec() const {
  owner_.Check();
  return std::string(VoiceCodecName(FFaxModem->VoiceCodec()));
}

std::string TZQV::RemoteId() const {
  owner_.Check();
  return completion_->remoteId;
}

std::int32_t TZQV::PagesReceived() const {
  owner_.Check();
  return completion_->pagesReceived;
}

bool TZQV::FarEndHungUp() const {
  owner_.Check();
  return FFaxModem->FarEndHungUp();
}

bool TZQV::FaxCalling() const {
  owner_.Check();
  return FFaxModem->FaxCalling();
}

std::string TZQV::CallerTime() const {
  owner_.Check();
  if (caller_.date.empty() || caller_.time.empty()) return caller_.date + caller_.time;
  return caller_.date + " " + caller_.time;
}

void TZQV::NoticeProc(TMessage& message) {
  switch (message.Message) {
    case notice_queue::UM_COMPLETE:
      FFaxModem->SetReady(true);
      if (const auto* completion = std::any_cast<TCompletion>(&message.Payload)) {
        *completion_ = *completion;
        if (completion->writtenFile) FWrittenFile = *completion->writtenFile;
      }
      if (pending_ > 0) --pending_;
      if (FOnComplete) FOnComplete(this);
      // While later requests still run, there is no outcome to read yet.
      if (pending_ > 0) completion_->result = false;
      break;
    case notice_queue::UM_RING: {
      const auto* caller = std::any_cast<CallerId>(&message.Payload);
      callWaiting_ = caller != nullptr && caller->callWaiting;
      if (callWaiting_) {
        waitingCaller_ = *caller;
      } else if (caller != nullptr) {
        caller_ = *caller;
      }
      if (FOnRing) FOnRing(this);
      callWaiting_ = false;
      break;
    }
    case notice_queue::UM_PORTGONE:
      // The worker has closed the link (IsPortOpen is false now) and the call went with it.
      caller_ = {};
      break;
    case notice_queue::UM_LINE: {
      const auto notice = static_cast<TLineNotice>(message.WParam);
      lineState_ = notice == TLineNotice::Down   ? TLineState::Down
                   : notice == TLineNotice::Back ? TLineState::Up
                                                 : TLineState::Lost;
      // The call went with the line.
      caller_ = {};
      if (FOnLine) FOnLine(this);
      break;
    }
    case notice_queue::UM_RESPONSE: {
      const auto count = static_cast<std::int64_t>(message.WParam);
      if (count > 0) {
        const std::size_t n = std::min(static_cast<std::size_t>(count), message.Block.size());
        FResponse.append(reinterpret_cast<const char*>(message.Block.data()), n);
      }
      message.Block = {};
      if (FOnResponse) FOnResponse(this);
      break;
    }
    default:
      break;
  }
}

}  // namespace zqv
