#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zqv/base/memory_stream.h"
#include "zqv/component/controls.h"
#include "zqv/component/owner_thread.h"
#include "zqv/os/staged_file.h"
#include "zqv/protocol/caller_id.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/worker/fax_class.h"
#include "zqv/worker/port_gone_text.h"
#include "zqv/worker/voice_dialect.h"

namespace zqv {

// The component's own parts, private to it: a host sees none of their headers.
class TEvent;
class TFaxModem;
class TModem;
class TNoticeWindow;
struct TCompletion;
struct TMessage;
struct TRequest;

// Operation codes the component records for its requests.
inline constexpr std::int32_t opOpen = 1;
inline constexpr std::int32_t opAnswer = 2;
inline constexpr std::int32_t opHangUp = 3;
inline constexpr std::int32_t opRecord = 4;
inline constexpr std::int32_t opPlay = 5;
inline constexpr std::int32_t opDTMF = 6;
inline constexpr std::int32_t opDial = 7;
inline constexpr std::int32_t opClose = 8;
inline constexpr std::int32_t opFaxDial = 9;
inline constexpr std::int32_t opFaxSend = 10;
inline constexpr std::int32_t opFaxAnswer = 11;
inline constexpr std::int32_t opFaxReceive = 12;

// The state of the line to the modem, as the line notices tell it (OnLine).
enum class TLineState {
  Up,    // as opened (also before any open)
  Down,  // the modem stopped answering or went away; the line is being brought back
  Lost,  // it could not be brought back within the limit: the port is closed
};

// The control a host places to drive the modem. Every request is posted to the component's
// worker and returns at once; the outcome comes back as OnComplete, on the thread that created
// the component, when that thread pumps its notices. Every method but the destructor throws
// std::logic_error when called from another thread.
class TZQV : public TCustomControl {
 public:
  explicit TZQV(TComponent* owner);
  ~TZQV() override;

  void Paint() override;

  // Published properties.
  const std::string& Settings() const {
    owner_.Check();
    return FSettings;
  }
  void SetSettings(const std::string& settings);
  std::int32_t CommPort() const {
    owner_.Check();
    return FCommPort;
  }
  void SetCommPort(std::int32_t port);
  const TNotifyEvent& OnComplete() const {
    owner_.Check();
    return FOnComplete;
  }
  void SetOnComplete(TNotifyEvent handler) {
    owner_.Check();
    FOnComplete = std::move(handler);
  }
  const TNotifyEvent& OnRing() const {
    owner_.Check();
    return FOnRing;
  }
  void SetOnRing(TNotifyEvent handler) {
    owner_.Check();
    FOnRing = std::move(handler);
  }
  const TNotifyEvent& OnResponse() const {
    owner_.Check();
    return FOnResponse;
  }
  void SetOnResponse(TNotifyEvent handler) {
    owner_.Check();
    FOnResponse = std::move(handler);
  }
  std::int32_t LastError() const;
  const std::string& EndOfInput() const {
    owner_.Check();
    return FEndOfInput;
  }
  void SetEndOfInput(const std::string& text) {
    owner_.Check();
    FEndOfInput = text;
  }
  const std::string& InitString() const {
    owner_.Check();
    return FInitString;
  }
  void SetInitString(const std::string& text);
  // The voice command set the next open asks for (Hash by default: every byte as always).
  TDialect Dialect() const {
    owner_.Check();
    return FDialect;
  }
  void SetDialect(TDialect dialect) {
    owner_.Check();
    FDialect = dialect;
  }
  // Whether the next open (and every hang-up after it) turns the modem's caller ID on:
  // Default does with the ITU set, not with the "#" set.
  TCallerIdReporting CallerIdReporting() const {
    owner_.Check();
    return FCallerIdReporting;
  }
  void SetCallerIdReporting(TCallerIdReporting reporting) {
    owner_.Check();
    FCallerIdReporting = reporting;
  }
  // The country the modem is installed in, as the T.35 code AT+GCI takes ("B4" the United
  // Kingdom, "B5" the United States, "42" Germany); the next open sets it where the modem
  // lists it (AT+GCI=?). Empty (the default): the modem's own. Throws std::invalid_argument
  // for anything but two hex digits or empty.
  const std::string& Country() const {
    owner_.Check();
    return FCountry;
  }
  void SetCountry(const std::string& code);
  // The codec the next V.253 open takes, if the modem lists it (else the open fails); none
  // (the default): the best the port's settings carry, GSM 06.10 whenever listed.
  std::optional<VoiceCodecKind> CodecOverride() const {
    owner_.Check();
    return FCodecOverride;
  }
  void SetCodecOverride(std::optional<VoiceCodecKind> codec) {
    owner_.Check();
    FCodecOverride = codec;
  }
  // Which half of an IMA ADPCM byte holds the earlier sample, for the plays and records asked
  // for from now on: LowFirst (the default, as voice modems and pvftools do) or HighFirst.
  NibbleOrder ImaNibbleOrder() const {
    owner_.Check();
    return FImaNibbleOrder;
  }
  void SetImaNibbleOrder(NibbleOrder order) {
    owner_.Check();
    FImaNibbleOrder = order;
  }
  // The station id a fax answer gives the caller (at most 20 printable characters, no
  // quote); empty: none.
  const std::string& LocalId() const {
    owner_.Check();
    return FLocalId;
  }
  void SetLocalId(const std::string& id) {
    owner_.Check();
    FLocalId = id;
  }

  // Whether the next open reads a V.253 modem's identity (AT+GMI, AT+GMM, AT+GMR) and applies
  // what the library's table of quirks knows of that model (on by default; off: every modem
  // is driven alike, and the open sends no identity commands).
  bool Quirks() const {
    owner_.Check();
    return FQuirks;
  }
  void SetQuirks(bool on) {
    owner_.Check();
    FQuirks = on;
  }

  // How long, in ms, a line that stops answering is worked on from the next open on: when two
  // commands in a row have no answer, or the port's modem goes away, the worker tries the end
  // codes and ATH, then drops DTR (closes the port) and opens it again, then opens the port's
  // name anew until this limit has passed, so that a USB modem that comes back as another
  // device under its ports entry is found again. OnLine tells the host: LineState Down, then Up
  // (a request that ran into it failed and said so) or Lost (the port is closed). 0 (the
  // default): no recovery, and every request fails until the port is opened again.
  std::int32_t LineRecovery() const {
    owner_.Check();
    return FLineRecovery;
  }
  void SetLineRecovery(std::int32_t limitMs) {
    owner_.Check();
    FLineRecovery = limitMs < 0 ? 0 : limitMs;
  }
  // Raised on the host's thread each time LineState changes.
  const TNotifyEvent& OnLine() const {
    owner_.Check();
    return FOnLine;
  }
  void SetOnLine(TNotifyEvent handler) {
    owner_.Check();
    FOnLine = std::move(handler);
  }
  TLineState LineState() const {
    owner_.Check();
    return lineState_;
  }

  // The fax service class the next fax dial or answer runs (Class2_0 by default: see
  // TFaxClass).
  TFaxClass FaxClass() const {
    owner_.Check();
    return FFaxClass;
  }
  void SetFaxClass(TFaxClass faxClass) {
    owner_.Check();
    FFaxClass = faxClass;
  }

  // Requests.
  void OpenPort(bool open);
  void Dial(const std::string& number);
  void FaxDial(const std::string& number);
  void WaitDTMF(std::int32_t count, std::int32_t timeout);
  void HangUp();
  // A file that cannot be read, or is not a regular file, is skipped. One over
  // TMemoryStream::kMaxFileSize throws EFileTooLarge, and nothing is requested.
  void PlayFiles(const std::string& files, std::int32_t timeout);
  void SendFaxFiles(const std::string& files, std::int32_t timeout);
  // Answers a ringing call as a fax receiver (class 2.0).
  void FaxAnswer();
  // Takes the pages of the answered fax call into file, a multi-page TIFF Class F written as
  // the pages come and published once the call ends: also when it ends early, with the pages
  // that came. A page holds at most TFaxTiffWriter::kPageLimit bytes; one without a coded
  // line is not kept. FileExisting says what an existing file gets.
  void ReceiveFaxPages(const std::string& file, std::int32_t timeout);
  // What RecordFile and ReceiveFaxPages do when their file already exists (Refuse by
  // default: the request fails and says so, nothing is overwritten). Each request keeps the
  // value it was made with.
  void SetFileExisting(TFileExisting how) {
    owner_.Check();
    FFileExisting = how;
  }
  TFileExisting FileExisting() const {
    owner_.Check();
    return FFileExisting;
  }
  // The file the last RecordFile or ReceiveFaxPages published, under its real name (which
  // NextFreeName may have changed: "msg.wav" to "msg-2.wav"); empty when it published none.
  std::string WrittenFile() const {
    owner_.Check();
    return FWrittenFile;
  }
  // Takes the ringing call.
  void Answer();
  // Receives voice from the line for at most `timeout` ms (Stop, silence or a busy tone end it
  // sooner) and writes it as it comes to `file` as a GSM 6.10 WAV, which PlayFiles plays back.
  // It takes at most what `timeout` allows at the codec's line rate, a tenth more and two
  // seconds; more ends the record, which then fails and says so, its file kept. The file
  // appears whole or not at all; ErrorText says why it could not be written. FileExisting says
  // what an existing file gets.
  void RecordFile(const std::string& file, std::int32_t timeout);
  void Stop();

  // Queries.
  std::string GetDTMF();
  std::string GetResponse();
  bool IsReady() const;
  bool IsPortOpen() const;
  std::int32_t TakeOperation();
  // Why the last fax or record request failed; read it after that request's OnComplete.
  std::string ErrorText() const;
  // The command set the last open settled on (Hash before any open), and the name of the codec
  // the modem took ("GSM 06.10" with the "#" set). Read them after the open's OnComplete.
  TDialect ActiveDialect() const;
  std::string VoiceCodec() const;
  // The fax caller's station id and the pages kept, as of the last completion.
  std::string RemoteId() const;
  std::int32_t PagesReceived() const;
  // The caller ID of the call that rings, as the modem sent it, from the OnRing that follows
  // the modem's caller-ID report until the call ends (HangUp, closing the port, or a new call
  // ringing without one). Empty when the modem told nothing; a withheld number or name is "P"
  // (private) or "O" (unavailable).
  const std::string& CallerNumber() const {
    owner_.Check();
    return caller_.number;
  }
  const std::string& CallerName() const {
    owner_.Check();
    return caller_.name;
  }
  // Date and time of the call as the modem gave them: "MMDD HHMM", or the part it sent.
  std::string CallerTime() const;
  // True in an OnRing raised for a caller ID that came while a call was up (call waiting):
  // a second caller, whose caller ID WaitingCaller holds; CallerNumber and the others still
  // tell the caller of the call in progress. False in every other OnRing.
  bool CallWaiting() const {
    owner_.Check();
    return callWaiting_;
  }
  // The caller ID of the last call-waiting report (empty before one came).
  const CallerId& WaitingCaller() const {
    owner_.Check();
    return waitingCaller_;
  }
  // The far end hung up (a busy tone or a broken loop) since the last Answer or Dial; false
  // again from HangUp on.
  bool FarEndHungUp() const;
  // A fax machine's calling tone came during a play, record or digit wait since the last
  // Answer or Dial: the caller is a fax machine, and FaxAnswer takes it on the same call. False
  // again from HangUp on.
  bool FaxCalling() const;

  // The port's modem went away; the port is closed then, until it is opened again. A request
  // that failed for it has kPortGoneText as its ErrorText.
  bool PortGone() const;

 private:
  friend class TZQVInside;

  void CreateWorker();
  void FreeWorker();
  void NoticeProc(TMessage& message);
  // Marks the worker busy, records the code and hands the request with its values over.
  void PostRequest(std::int32_t operation, std::uint32_t message, TRequest request);
  void PostRequest(std::int32_t operation, std::uint32_t message);
  void LoadFiles(const std::string& files, bool prepareVoice, TMemoryStream& result);

  TNotifyEvent FOnRing;
  TNotifyEvent FOnComplete;
  TNotifyEvent FOnResponse;
  std::string FSettings;
  std::string FInitString;
  std::string FEndOfInput;
  std::string FLocalId;
  std::string FResponse;
  std::unique_ptr<TNoticeWindow> FWindow;
  std::int32_t FCommPort = 1;
  std::int32_t FOperation = 0;
  TDialect FDialect = TDialect::Hash;
  TCallerIdReporting FCallerIdReporting = TCallerIdReporting::Default;
  std::string FCountry;
  std::optional<VoiceCodecKind> FCodecOverride;
  NibbleOrder FImaNibbleOrder = NibbleOrder::LowFirst;
  TFaxClass FFaxClass = TFaxClass::Class2_0;
  bool FQuirks = true;
  std::int32_t FLineRecovery = 0;
  TNotifyEvent FOnLine;
  TLineState lineState_ = TLineState::Up;
  TFileExisting FFileExisting = TFileExisting::Refuse;
  std::string FWrittenFile;
  std::unique_ptr<TEvent> stopEvent_;
  std::unique_ptr<TModem> modem_;
  std::unique_ptr<TFaxModem> FFaxModem;
  TOwnerThread owner_;
  // The outcome of the request whose completion came last, and how many posted requests have
  // not completed yet.
  std::unique_ptr<TCompletion> completion_;
  std::int32_t pending_ = 0;
  CallerId caller_;
  CallerId waitingCaller_;
  bool callWaiting_ = false;
};

}  // namespace zqv
