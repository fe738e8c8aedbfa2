#include "zqv/link/write_thread.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "zqv/link/link_messages.h"

namespace zqv {

TWriteThread::TWriteThread() = default;

TWriteThread::~TWriteThread() {
  WaitFor();
}

void TWriteThread::Execute() {
  for (;;) {
    std::optional<TMessage> message = OwnQueue().Take();
    if (!message) {
      if (WaitForObjects({FStopEvent, &OwnQueue()}, kInfinite) != 1) break;
      continue;
    }
    if (FStopEvent->IsSet()) break;
    if (message->Message == UM_WRITE &&
        !WriteBlock(message->Block.data(), static_cast<std::size_t>(message->WParam))) {
      break;
    }
  }
  tcflush(FCommHandle, TCOFLUSH);
}

bool TWriteThread::WriteBlock(const std::uint8_t* block, std::size_t length) {
  std::size_t offset = 0;
  std::size_t remainder = length;
  bool full = false;
  do {
    if (full) {
      // The port's queue is full (flow control, or a slow line): wait until it takes more.
      short revents = 0;
      const std::int32_t r =
          WaitForObjectsOrFd({FStopEvent}, FCommHandle, POLLOUT, FWriteTimeoutMs, &revents);
      if (r == kWaitTimeout) continue;
      if (r != 1) return false;
      if ((revents & POLLOUT) == 0) return false;  // hang-up or error
    }
    const ssize_t n = write(FCommHandle, block + offset, remainder);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return false;
      full = true;
      continue;
    }
    offset += static_cast<std::size_t>(n);
    remainder -= static_cast<std::size_t>(n);
    // A short write means the queue is full: wait for room rather than ask again at once.
    full = remainder > 0;
  } while (remainder > 0);
  if (FControlThreadId) FControlThreadId->Post(UM_WRITTEN);
  return true;
}

}  // namespace zqv
