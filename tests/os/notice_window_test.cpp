#include "zqv/os/notice_window.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "zqv/os/posix/message_queue_fd.h"

namespace zqv {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A host thread that ends with notices still queued for it must take its queue, and the
// queue's descriptor, with it: whether its window went before it or lives on elsewhere.
TEST(NoticeWindow, AHostThreadThatEndsWithNoticesQueuedLeavesNothingBehind) {
  for (const bool windowOutlivesThread : {false, true}) {
    SCOPED_TRACE(windowOutlivesThread ? "window outlives its thread" : "window ends first");
    const std::size_t before = OpenDescriptors();
    std::vector<std::unique_ptr<TNoticeWindow>> kept;
    std::vector<TNoticeWindowHandle> handles;
    for (int i = 0; i < 100; ++i) {
      std::thread([&] {
        auto window = std::make_unique<TNoticeWindow>([](TMessage&) {});
        EXPECT_TRUE(window->Handle().Post(TMessage{1, 0, 0, TBlock(16)}));
        handles.push_back(window->Handle());
        if (windowOutlivesThread) kept.push_back(std::move(window));
      }).join();
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // A window whose host thread has gone takes no more notices.
    int taken = 0;
    for (const TNoticeWindowHandle& handle : handles) taken += handle.Post(TMessage{2, 0, 0, {}});
    EXPECT_EQ(taken, 0);
  }
}

// Notices posted from another thread run on the host in posting order, a window that went
// after its notices were posted runs none of them, and the descriptor is readable exactly
// while notices wait.
TEST(NoticeWindow, NoticesRunInOrderAndThoseOfAGoneWindowAreDropped) {
  std::vector<std::uint32_t> seen;
  TNoticeWindow kept([&](TMessage& m) { seen.push_back(m.Message); });
  auto gone = std::make_unique<TNoticeWindow>([&](TMessage&) { ADD_FAILURE(); });
  EXPECT_EQ(MessageQueueWaitable().Handle(), MessageQueueFd());
  EXPECT_FALSE(Readable(MessageQueueFd()));
  std::thread([k = kept.Handle(), g = gone->Handle()] {
    for (std::uint32_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(k.Post(TMessage{i, 0, 0, {}}));
      EXPECT_TRUE(g.Post(TMessage{i, 0, 0, {}}));
    }
  }).join();
  gone.reset();
  EXPECT_TRUE(Readable(MessageQueueFd()));
  EXPECT_TRUE(WaitMessage(0));
  EXPECT_EQ(ProcessMessages(), 3);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_FALSE(Readable(MessageQueueFd()));
  EXPECT_FALSE(WaitMessage(0));
}

}  // namespace
}  // namespace zqv
