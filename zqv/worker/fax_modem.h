#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "zqv/base/memory_stream.h"
#include "zqv/link/modem.h"
#include "zqv/os/event.h"
#include "zqv/os/notice_window.h"
#include "zqv/os/thread.h"
#include "zqv/protocol/caller_id.h"
#include "zqv/protocol/fax_receive_reports.h"
#include "zqv/protocol/quirks.h"
#include "zqv/protocol/response_text.h"
#include "zqv/protocol/t30/fax_class_choice.h"
#include "zqv/protocol/voice_codec_kind.h"
#include "zqv/worker/class1_fax.h"
#include "zqv/worker/digit_store.h"
#include "zqv/worker/fax_class.h"
#include "zqv/worker/fax_dialect.h"
#include "zqv/worker/messages.h"
#include "zqv/worker/port_gone_text.h"
#include "zqv/worker/request.h"
#include "zqv/worker/voice_set.h"

namespace zqv {

class TFaxTiffWriter;

// Takes the data a receive delivered since the last call; false once it wants no more (its
// bound is reached, or its file failed): the receive is then asked to end.
using TReceiveSink = std::function<bool(std::string_view data)>;

// The operation worker: one thread per component that runs one modem request at a time and
// reports each completion, ring and response to the component's notice window.
class TFaxModem final : public TThread, private TVoiceSetLine {
 public:
  // The link, the stop event and the notice window belong to the owner, which keeps them until
  // the thread has ended.
  TFaxModem(TModem& modem, const TEvent& stopEvent, TNoticeWindowHandle window);
  ~TFaxModem() override;

  // Marks the worker busy and queues a request with its values; false when the queue is gone.
  bool Post(std::uint32_t number, TRequest request = {});

  // Queries and setters for the component's thread.
  // No request is being run. The component marks the worker ready again on UM_COMPLETE.
  bool Ready() const { return FReady; }
  void SetReady(bool ready) { FReady = ready; }
  // The link's port is open.
  bool PortOpen() const { return FPortOpen; }
  // The response text read last; read it after a completion.
  std::string LastResponse() const { return FLastResponse; }
  // The fax set-up command, without CR. A modem that wants another one gets it here, while no
  // request runs.
  const std::string& FaxSetup() const { return FFaxSetup; }
  void SetFaxSetup(std::string command) { FFaxSetup = std::move(command); }
  // The bit order of the page data the answered fax call reported; read it after the fax
  // answer's completion.
  bool PagesMsbFirst() const { return FPagesMsbFirst; }

  // Waits of the worker thread.
  TWaitOutcome WaitResponse(std::int64_t limitMs);
  // Waits for a data phase to end. With voiceEvents, a busy tone, silence or a calling tone
  // ends a receive as well (the end of a record); without, only the data's end, a stop or the
  // limit (a fax page). A sink takes the received data as it comes.
  TWaitOutcome WaitTransfer(std::int64_t limitMs, bool voiceEvents = true,
                            const TReceiveSink& sink = {});

  // Called on the component's thread.
  std::string TakeDigits();
  void SetTransmitData(TMemoryStream& stream);
  void SetPort(std::int32_t number);

  // The printable DLE codes collected so far (a copy); at most DigitStore::kMaxDigits.
  std::string Digits() const;
  // The init string, without CR. The host may change it while an open runs (Open pressed
  // twice), so it is handed over under a lock of its own.
  void SetInitString(const std::string& text);
  std::string InitString() const;

  // What the last open settled on: the command set and the coding of the voice data on the
  // line (GSM voice data frames with the "#" set).
  TDialect ActiveDialect() const { return activeDialect_; }
  VoiceCodecKind VoiceCodec() const { return voiceCodec_; }
  // A busy tone or a broken loop came since the call was answered or dialled: the far end has
  // hung up. In the ITU set such events are not digits, so this is where a host learns of it.
  bool FarEndHungUp() const { return farEndHungUp_; }
  // A fax machine's calling tone came since the call was answered or dialled: the caller is a
  // fax machine, which a fax answer on the same call can take.
  bool FaxCalling() const { return faxCalling_; }

 protected:
  void Execute() override;

 private:
  // Runs one request: its outcome goes out with UM_COMPLETE.
  void DoOperation(std::uint32_t number);
  // Takes over the values a request message carries, then runs it.
  void DoOperation(TMessage& message);

  // Shared routines.
  std::string ReadResponse();
  TWaitOutcome Command(const std::string& text, std::int64_t limitMs);
  // False when there were no codes to take: the code event was left from codes taken before.
  bool CollectCodes();
  // Ends a receive that is still running once its wait is over: asks the modem to end it and
  // waits at most limitMs for the end (DLE ETX). A modem that does not end it has the link put
  // in command mode all the same; false then, with completion_.errorText saying so.
  bool EndReceive(std::int64_t limitMs);
  // Operations.
  bool InitModem();
  void ClosePort();
  bool Answer();
  bool Dial();
  bool HangUp();
  bool WaitDigits();
  void CollectDigits(std::int64_t limitMs);
  bool Play();
  bool Record(const TReceiveSink& sink = {});
  // Record, the received data written to FFile as it comes.
  bool RecordFile();
  bool FaxDial();
  bool FaxSend();
  bool FaxAnswer();
  bool FaxReceive();
  // Class 2 and 2.0: one page sent and its post-page command (fax_transmission.cpp); a page
  // the far end answered RTN goes again while mayRepeat.
  enum class TPageAnswer { Taken, Again, Failed };
  bool SendPage(std::uint8_t terminator);
  TPageAnswer EndPageApart(std::int32_t page, bool last, bool mayRepeat);
  // A receive's file (fax_reception.cpp): made before the first page is asked for, and
  // published with the pages kept; false with completion_.errorText saying why it was not.
  bool OpenReceiveFile(std::optional<TFaxTiffWriter>& tiff);
  bool PublishReceived(TFaxTiffWriter& tiff, bool result, const std::string& noPageText);
  // The class a fax call runs (class1_requests.cpp): the modem's own procedure in the words
  // of class 2 or 2.0, or class 1 and 1.0 run here.
  struct TFaxRoute {
    enum class Kind { Modem, Class1, Fail } kind;
    t30::TServiceClass serviceClass;
    const TFaxDialect* dialect = nullptr;
  };
  TFaxRoute FaxRoute();
  TClass1Fax& StartClass1();
  bool Class1Dial(t30::TServiceClass serviceClass);
  bool Class1Send();
  bool Class1Answer(t30::TServiceClass serviceClass);
  bool Class1Receive();

  // Caller ID and the country of installation (caller_id_setup.cpp): the enable the modem
  // takes, sent at open, after every hang-up and after every init string; AT+GCI at open.
  void EnableCallerId();
  void SetCountryOfInstallation();
  // A caller ID read in a command's answer while a call is up: call waiting, posted as a ring
  // of its own with callWaiting set. False when the text holds none or no call is up.
  bool CallWaiting(const std::string& text);

  // At a V.253 open with quirks on: the modem's identity read, and what the quirks known for it
  // change (quirks_setup.cpp). The "#" set's modems have no entry, so their open is as it was.
  void ReadIdentity();

  // A line that heals itself (line_recovery.cpp). The command waits that ended without an
  // answer are counted in a row; two, or the modem gone, on a line that was up and with
  // recovery asked for, have the line recovered once the request's completion is out.
  void NoteAnswer(TWaitOutcome outcome);
  bool LineNeedsRecovery() const;
  // The steps, each tried when the one before did not bring the modem back: the end codes and
  // ATH; DTR dropped (the port closed) and the port opened again; the port's name opened anew
  // until the limit. A step that reaches the modem sets it up as the last open did. The host is
  // told by UM_LINE: Back, or Lost with the port closed.
  void RecoverLine();
  bool WakeLine();
  bool OpenAgain();
  bool AwaitModem();
  bool SetUpAgain();
  // Waits limitMs unless the stop comes first (false then).
  bool Rest(std::int64_t limitMs);
  void PostLine(TLineNotice notice);

  // The voice set's part of an open and a hang-up (voice_setup.cpp).
  bool SettleDialect();
  bool SendInitString();
  bool SetUpVoiceSet();
  void RestoreVoiceSet();

  // Waits for a result code without resetting FResponseEvent first: callers reset it before
  // they hand their command to the link, so that an answer can never come before the reset.
  TWaitOutcome AwaitResponse(std::int64_t limitMs);
  bool Pause(std::int64_t limitMs);
  std::uint8_t LinkMode() const;
  std::size_t ReceivedSize() const;
  void NoteFaxReports(const std::string& text);
  // Sends a command and reads its answer into `response`; a RING that ends the wait first is
  // kept in the text and the wait starts again, each time with the command's limit.
  TWaitOutcome AnswerPastRings(const std::string& command, std::int64_t limitMs,
                               std::string& response);
  // Whether the codes CollectCodes took end a voice receive, by the voice set's rule.
  bool CodeEndsReceive() const;
  // The voice set's view of the line while it sets the modem up.
  bool Step(const std::string& command) override;
  bool Try(const std::string& command) override;
  const std::string& LastAnswer() const override { return FLastResponse; }
  void Fail(std::string text) override { completion_.errorText = std::move(text); }
  void TakeRequest(TRequest& request);
  void ConvertTransmitData();
  // A RING seen while idle: its text read, the caller ID kept, UM_RING and the text posted.
  void Ringing();
  // The port went away while idle: the link closed, the port no longer open, UM_PORTGONE
  // posted so that a host waiting for its notices wakes.
  void PortWentAway();
  // On the way out: a play or record still running is ended (the transmit's terminator or
  // the receive abort) and the call hung up, so the modem is left in command mode.
  void EndDataPhase();
  // The call ended: the next call's caller ID starts afresh.
  void ForgetCaller();

  // Wiring, from the owner.
  TModem* FModem;
  const TEvent* FStopEvent;
  TNoticeWindowHandle FWindow;
  std::atomic<bool> FPortOpen{false};
  std::atomic<bool> FReady{true};
  std::string FLastResponse;
  std::string FFaxSetup = "AT+FCC=1,3,0,2,0";
  // The values of the request that runs (see TRequest).
  std::string FNumber;
  std::string FEndOfInput;
  std::int32_t FMaxDigits = 0;
  std::int32_t FTimeout = 0;
  TDialect FDialect = TDialect::Hash;
  std::string FLocalId;
  TFaxClass FFaxClass = TFaxClass::Class2_0;
  bool FFaxEcm = true;
  std::string FFile;
  TFileExisting fileExisting_ = TFileExisting::Refuse;
  // The bit order of the data the fax call reported, from its answer on.
  std::atomic<bool> FPagesMsbFirst{false};

  // What the last open asked for (see TRequest), the caller-ID enable the modem took (empty
  // until one was), and whether a call is up (answered or dialled, not yet hung up).
  TCallerIdReporting callerIdReporting_ = TCallerIdReporting::Default;
  std::string country_;
  std::string callerIdEnable_;
  bool callUp_ = false;
  // The caller ID of the call that rings, and when it last rang (layer milliseconds).
  CallerId callerId_;
  // Ring and caller-ID lines that came in a command's answer, for the ring they belong to; no
  // more than the newest kRingTextLimit bytes.
  static constexpr std::size_t kRingTextLimit = 4096;
  std::string ringText_;
  std::optional<std::int64_t> lastRingMs_;

  // What the last open asked for of a line that stops answering (see TRequest), whether it
  // succeeded, its values for the set-up, and the command waits in a row that had no answer.
  std::int64_t lineRecoveryMs_ = 0;
  bool lineUp_ = false;
  TDialect openDialect_ = TDialect::Hash;
  CodecPreference openCodecPreference_ = {std::nullopt, 3840};
  int silentCommands_ = 0;

  // Whether the last open read the identity, what it read and what its quirks change.
  bool quirksOn_ = false;
  ModemIdentity identity_;
  QuirkEffects quirks_;

  // The last open failed and completion_.errorText says why.
  bool openFailed_ = false;
  DigitStore FDigits;
  mutable std::mutex initLock_;
  std::string FInitString;
  // A stop came while a data phase ran: on the way out the call is hung up.
  bool stoppedInTransfer_ = false;
  // Set by CollectCodes when a code of the ITU set that ends a record slice came.
  bool sliceEnded_ = false;
  // See the queries of the same names.
  std::atomic<TDialect> activeDialect_;
  std::atomic<VoiceCodecKind> voiceCodec_{VoiceCodecKind::Gsm};
  std::atomic<bool> farEndHungUp_{false};
  std::atomic<bool> faxCalling_{false};
  // What the fax call reported: the far end's id, the session and the pages kept.
  std::string remoteId_;
  FaxSession session_;
  std::int32_t pagesReceived_ = 0;
  // The words of the class the fax call runs in the modem, from its dial or answer on.
  const TFaxDialect* faxDialect_ = &Class20Dialect();
  // The class 1 fax call in progress, from its dial or answer on.
  std::optional<TClass1Fax> class1_;
  // The outcome of the request that runs: empty when it starts, posted with UM_COMPLETE.
  TCompletion completion_;
  // What the open's codec choice weighs, and how the request packs IMA ADPCM.
  CodecPreference codecPreference_;
  NibbleOrder imaOrder_ = NibbleOrder::LowFirst;
  // The voice set the last open settled on; the first one until then.
  std::unique_ptr<TVoiceSet> voiceSet_;
};

}  // namespace zqv
