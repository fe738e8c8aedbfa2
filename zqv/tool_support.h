#pragma once

// What the programs in tools/ use of the library beyond zqv.h. Not installed: these are the
// library's own parts, and they may change with it; an outside host uses zqv.h alone.

#include "zqv/base/printable_text.h"  // PrintableText: received bytes shown on a terminal
#include "zqv/component/file_list.h"  // SplitFileList: a request's list of files
#include "zqv/faxfile/t4_coder.h"     // EncodeT4Page, DecodeT4Page, TBilevelPage: fax page data
#include "zqv/os/clock.h"             // MonotonicMs, SetTimeScale: pacing and the test time scale
#include "zqv/os/port_names.h"        // ResolvePortName, PortsDirectory: what a port name opens
#include "zqv/os/serial_port.h"       // TSerialPort: whether a port opens; zqv probe's own line
#include "zqv/protocol/class_listing.h"  // ListsVoiceClass: zqv probe reads +FCLASS=? as an open does
#include "zqv/protocol/codec_choice.h"  // ChooseCodec: the codec an open would take, for zqv probe
#include "zqv/protocol/comm_settings.h"  // ParseCommSettings: an option checked before the port opens
#include "zqv/protocol/quirks.h"  // MatchingQuirks: zqv probe shows the quirks an open would apply
#include "zqv/protocol/vsm_listing.h"   // ParseVsmListing: AT+VSM=? as an open reads it
#include "zqv/voicefile/voice_codec.h"  // the line codecs, for the simulated line
#include "zqv/voicefile/voice_file.h"   // PrepareVoiceFile and the steps of a voice file
#include "zqv/zqv.h"
