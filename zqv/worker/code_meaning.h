#pragma once

namespace zqv {

// What one DLE code collected during a call does to the worker: whether it is a key the host
// sees, whether it ends the data phase, the record's slice, and what it tells of the far end.
struct CodeMeaning {
  bool ignored = false;  // a control byte: no code at all
  bool key = false;
  bool endsTransfer = false;
  bool endsRecordSlice = false;
  bool farEndHungUp = false;
  bool faxCalling = false;
};

// keysOnly: the ITU set, where only keys are digits and tones are events; otherwise the "#"
// set, where every printable code (tone letters included) is kept as a digit.
CodeMeaning MeaningOfCode(char code, bool keysOnly);

}  // namespace zqv
