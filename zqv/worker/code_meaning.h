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

// The "#" set: every printable code (tone letters included) is kept as a digit.
CodeMeaning MeaningOfHashCode(char code);
// The ITU set: only keys are digits; key markers and tones are events.
CodeMeaning MeaningOfItuCode(char code);

}  // namespace zqv
