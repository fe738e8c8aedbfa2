#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zqv::sim {

// The class 1 modem and the fax machine at the other end of its line.
struct Class1Settings {
  // What AT+FCLASS=? and AT#CLS=? list, and so which classes the modem takes; empty for the
  // usual listing (no class 1).
  std::vector<std::string> classes;
  // The far end answers a dial and receives into this TIFF file (rewritten per call).
  std::filesystem::path receiveFile;
  // The far end, on an answered incoming call, sends the pages of this TIFF file.
  std::filesystem::path sendFile;
  bool ecm = true;                    // the far end offers and accepts error correction
  bool fine = true;                   // it takes 196 lines an inch (else 98 only)
  bool twoDimensional = true;         // it takes MR coding (else MH only)
  std::string farId = "+1 555 0199";  // its station id (CSI or TSI)
  int lineSpeed = 1;                  // the line runs this many times faster than real time
  int failTrainings = 0;              // the first N trainings it receives are spoilt: FTT
  int rtnPages = 0;                   // the first N pages it receives are answered RTN
  std::vector<int> dropFrames;        // frames it sends (counted from 1) that never arrive
  std::vector<int> spoilDataFrames;   // ECM data frames it receives (from 1) that arrive spoilt
};

// What the far end of one class 1 call did.
struct Class1Call {
  bool farEndCalled = false;  // it called (and sent); otherwise it answered a dial
  // Its frames in order: "<DCS" received, ">CFR" sent, "-CFR" lost on the way.
  std::vector<std::string> frames;
  int pagesSent = 0;
  int pagesReceived = 0;
  std::string remoteId;  // the terminal's TSI or CSI as it arrived
  int completion = -1;   // its phase E result: 0 for success, else its T.30 error code
  std::string completionText;
  bool ended = false;  // phase E was reached
};

}  // namespace zqv::sim
