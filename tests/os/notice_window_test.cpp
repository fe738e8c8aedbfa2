#include "zqv/os/notice_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace zqv {
namespace {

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

}  // namespace
}  // namespace zqv
