#include "zqv/component/tzqv.h"

#include <algorithm>

#include "zqv/voicefile/voice_file.h"

namespace zqv {

TZQV::TZQV(TComponent* owner) : TCustomControl(owner) {
  FWindow = std::make_unique<TNoticeWindow>([this](TMessage& message) { NoticeProc(message); });
  FCommPort = 1;
  FSettings = "38400,n,8,1";
  FInitString = "AT&H1&R2&I0#CLS=8#VLS=0";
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
  FFaxModem = std::make_unique<TFaxModem>();
  TFaxModem& worker = *FFaxModem;
  worker.FPortOpen = false;
  modem_ = std::make_unique<TModem>();
  worker.FModem = modem_.get();
  worker.SetInitString(FInitString);
  worker.FEndOfInput = "#";
  worker.FFaxSetup = "AT+FCC=1,3,0,2,0";
  worker.SetPort(FCommPort);
  worker.FWindow = FWindow->Handle();
  worker.TakeDigits();
  worker.FMaxDigits = 4;
  worker.FReady = true;
  stopEvent_ = std::make_unique<TEvent>(false);
  worker.FStopEvent = stopEvent_.get();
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
  guarded([&] {
    ended = FFaxModem->WaitFor(1000);
    if (!ended) FFaxModem->Terminate();
  });
  // A worker that has not ended is released first: its release waits for its end, and only
  // then may its stop event and link go.
  if (!ended) guarded([&] { FFaxModem.reset(); });
  guarded([&] { stopEvent_.reset(); });
  guarded([&] { modem_.reset(); });
  guarded([&] { FFaxModem.reset(); });
}

void TZQV::Paint() {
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
  FSettings = settings;
  modem_->SetSettings(FSettings);
}

void TZQV::SetCommPort(std::int32_t port) {
  FCommPort = port;
  FFaxModem->SetPort(port);
}

void TZQV::SetInitString(const std::string& text) {
  FInitString = text;
  FFaxModem->SetInitString(FInitString);
}

std::int32_t TZQV::LastError() const {
  return FFaxModem->FResult ? 0 : -1;
}

void TZQV::PostRequest(std::uint32_t message) {
  FFaxModem->Queue()->Post(message);
}

void TZQV::OpenPort(bool open) {
  FFaxModem->FReady = false;
  FOperation = open ? opOpen : opClose;
  PostRequest(open ? UM_INIT : UM_CLOSE);
}

void TZQV::Dial(const std::string& number) {
  FFaxModem->FReady = false;
  FOperation = opDial;
  FFaxModem->FNumber = number;
  PostRequest(UM_DIAL);
}

void TZQV::FaxDial(const std::string& number) {
  FFaxModem->FReady = false;
  FOperation = opFaxDial;
  FFaxModem->FNumber = number;
  PostRequest(UM_FAXDIAL);
}

void TZQV::WaitDTMF(std::int32_t count, std::int32_t timeout) {
  FFaxModem->FReady = false;
  FOperation = opDTMF;
  FFaxModem->FMaxDigits = count;
  FFaxModem->FTimeout = timeout;
  FFaxModem->FEndOfInput = FEndOfInput.empty() ? std::string(1, '\xFF') : FEndOfInput;
  PostRequest(UM_GETDTMF);
}

void TZQV::HangUp() {
  FFaxModem->FReady = false;
  FOperation = opHangUp;
  PostRequest(UM_HANGUP);
}

void TZQV::LoadFiles(const std::string& files, bool prepareVoice, TMemoryStream& result) {
  TMemoryStream loader;
  std::string name;
  for (const char c : files + ",") {
    if (c != ',') {
      name.push_back(c);
      continue;
    }
    if (name.empty()) continue;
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
    name.clear();
  }
}

void TZQV::PlayFiles(const std::string& files, std::int32_t timeout) {
  TMemoryStream result;
  LoadFiles(files, true, result);  // may throw before the request is begun
  FFaxModem->FReady = false;
  FOperation = opPlay;
  FFaxModem->FTimeout = timeout;
  FFaxModem->SetTransmitData(result);
  PostRequest(UM_PLAY);
}

void TZQV::SendFaxFiles(const std::string& files, std::int32_t timeout) {
  TMemoryStream result;
  LoadFiles(files, false, result);  // may throw before the request is begun
  FFaxModem->FReady = false;
  FOperation = opFaxSend;
  FFaxModem->FTimeout = timeout;
  FFaxModem->SetTransmitData(result);
  PostRequest(UM_FAXSEND);
}

void TZQV::Stop() {
  std::uint8_t mode = kModeCommand;
  {
    std::unique_lock lock = modem_->LockLink();
    if (!modem_->FControlThread || !modem_->FReadThread) return;
    try {
      modem_->FControlThread->MoveSendDataToEnd();
    } catch (...) {
    }
    mode = modem_->FReadThread->FMode;
  }
  if (mode == kModeReceive) modem_->AbortReceive();
}

std::string TZQV::GetDTMF() {
  std::string digits = FFaxModem->TakeDigits();
  if (!digits.empty() && !FEndOfInput.empty() && digits.back() == FEndOfInput.front()) {
    digits.pop_back();
  }
  return digits;
}

std::string TZQV::GetResponse() {
  std::string text;
  text.swap(FResponse);
  return text;
}

bool TZQV::IsReady() const {
  return FFaxModem->FReady;
}

bool TZQV::IsPortOpen() const {
  return FFaxModem->FPortOpen;
}

std::int32_t TZQV::TakeOperation() {
  const std::int32_t operation = FOperation;
  FOperation = 0;
  return operation;
}

std::string TZQV::ErrorText() const {
  return FFaxModem->FErrorText;
}

void TZQV::NoticeProc(TMessage& message) {
  switch (message.Message) {
    case UM_COMPLETE:
      FFaxModem->FReady = true;
      if (FOnComplete) FOnComplete(this);
      break;
    case UM_RING:
      if (FOnRing) FOnRing(this);
      break;
    case UM_RESPONSE: {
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
