#include "zqv/protocol/dle.h"
#include "zqv/voicefile/record_file.h"
#include "zqv/worker/fax_modem.h"

namespace zqv {

bool TFaxModem::Play() {
  const TVoiceCommands commands = VoiceCommandsOf(FActiveDialect);
  FModem->SetTerminator(ETX);
  ConvertTransmitData();
  FModem->FResponseEvent.Reset();
  FModem->StartTransmit(std::string(commands.transmit));
  if (AwaitResponse(1000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  if (!Holds(FLastResponse, "\r\nCONNECT\r\n")) return false;
  // What came after the CONNECT in the same take (a quick VCON) belongs to the data phase.
  const std::string early = AfterConnect(FLastResponse);
  WaitTransfer(FTimeout);
  FLastResponse = early + ReadResponse();
  // The "#" set ends a play with VCON, the ITU set with OK.
  if (!Holds(FLastResponse, commands.transmitEnd)) WaitResponse(1000);
  FLastResponse = ReadResponse();
  return true;
}

bool TFaxModem::Record() {
  Pause(200);
  FModem->FResponseEvent.Reset();
  FModem->StartReceive(std::string(VoiceCommandsOf(FActiveDialect).receive));
  if (AwaitResponse(5000) != TWaitOutcome::Done) return false;
  FLastResponse = ReadResponse();
  FModem->FCodeEvent.Reset();
  if (!Holds(FLastResponse, "\r\nCONNECT\r\n")) return false;
  WaitTransfer(FTimeout);
  if (LinkMode() == kModeReceive) {
    FModem->FResponseEvent.Reset();
    FModem->AbortReceive();
    AwaitResponse(2000);
    FLastResponse = ReadResponse();
  }
  FLastResponse = ReadResponse();
  return true;
}

bool TFaxModem::RecordFile() {
  FWrittenFile = std::string();
  if (!Record()) return false;
  if (FFile.empty()) return true;
  // However the receive ended (a stop, silence, a busy tone, the limit), what came is kept.
  const std::string received = FModem->ReceivedData();
  try {
    FWrittenFile = WriteRecordFile(
        FFile, {reinterpret_cast<const std::uint8_t*>(received.data()), received.size()},
        FVoiceCodec, FFileExisting);
  } catch (const EWriteError& e) {
    FErrorText = e.what();
    return false;
  }
  return true;
}

}  // namespace zqv
