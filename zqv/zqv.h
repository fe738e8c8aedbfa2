#pragma once

// ZQV: drives a voice/fax modem on a serial port through AT commands.
//
// Threading rule. A TZQV belongs to the thread that created it (the host thread): call its
// methods only there (any other thread gets std::logic_error). Every request runs on the
// component's own worker thread and returns at once, carrying its own values: a request made
// while another runs waits its turn and runs as it was asked. The worker and the link's
// threads never call host code: OnComplete, OnResponse and OnRing run only on the host
// thread, inside zqv::ProcessMessages(), in the order the worker sent them. A host that never
// pumps gets no event and loses nothing. A console host loops on zqv::WaitMessage() and
// zqv::ProcessMessages(); a GUI watches zqv::MessageQueueFd().

#include "zqv/base/memory_stream.h"
#include "zqv/component/controls.h"
#include "zqv/component/tzqv.h"
#include "zqv/os/notice_window.h"
#include "zqv/protocol/caller_id.h"
#include "zqv/protocol/dial_string.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/result_codes.h"
#include "zqv/worker/voice_dialect.h"

// The host waitable as a descriptor (a handle on Windows), for GUI loops that watch them.
#if defined(_WIN32)
#include "zqv/os/win32/message_queue_handle.h"
#else
#include "zqv/os/posix/message_queue_fd.h"
#endif
