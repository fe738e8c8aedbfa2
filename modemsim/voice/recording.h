#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modemsim/fax/class1/class1_settings.h"

namespace zqv::sim {

// One voice transmit (AT#VTX ... DLE ETX) as the modem played it.
struct VoiceTransmit {
  std::string data;                   // voice data, DLE-decoded
  std::vector<std::string> frames;    // the 33-byte GSM frames of the well-formed frames
  std::vector<std::int16_t> samples;  // their decoded audio, 8000 Hz
  int goodFrames = 0;
  int badFrames = 0;    // not 0xFE 0xFE .. 0x00 0xA5 0xA5, or a piece left at the end
  int undecodable = 0;  // well framed, but not a GSM frame
  std::string codes;    // DLE codes from the terminal other than the closing ETX
  std::chrono::microseconds maxGap{0};  // longest time between two frames played
  int lateFrames = 0;                   // times the modem wanted the next frame and had none
  bool ended = false;                   // DLE ETX came and everything before it was played
  std::size_t lost = 0;                 // voice bytes that found the FIFO full (no flow control)
  int xoffs = 0;                        // times the modem sent XOFF (XON/XOFF flow control)
  std::size_t maxHeld = 0;              // the most voice bytes the FIFO held at once
};

// One voice receive (AT#VRX ... until the terminal sent something).
struct VoiceReceive {
  int framesSent = 0;
  std::string codesSent;
  bool ended = false;
};

// One fax page (AT+FDT ... DLE and a post-page code, or DLE ETX).
struct FaxPage {
  std::string data;  // DLE-decoded
  char endCode = 0;  // '.', ',', ';' or ETX
  bool ended = false;
};

// Everything the modem received and did, for tests to inspect.
struct Recording {
  std::string wire;                       // every byte the terminal sent
  std::vector<std::string> commandLines;  // exact bytes of each line in command mode, CR included
  std::string answers;                    // every byte the modem sent, echo and data included
  std::vector<VoiceTransmit> transmits;
  std::vector<VoiceReceive> receives;
  std::vector<FaxPage> pages;
  int dials = 0;
  int answeredCalls = 0;
  int ringsSent = 0;
  int incomingCalls = 0;  // incoming calls that began ringing
  int callsEnded = 0;     // of those, ended by ATH or given up by the caller
  int faxPagesSent = 0;   // pages an incoming fax call sent to the terminal
  int outputHolds = 0;    // XOFFs from the terminal that held the modem's output
  bool vanished = false;
  int returns = 0;  // times the modem was plugged in again after vanishing

  std::vector<Class1Call> class1Calls;  // what the class 1 far end did, a call each

  std::vector<std::int16_t> AllSamples() const;
  std::string AllPages() const;
  int EndedTransmits() const;
};

}  // namespace zqv::sim
