#include "zqv/os/event.h"

#include <algorithm>
#include <array>

#include "zqv/os/waiter.h"

namespace zqv {

TWaiter::TWaiter(TWaitObjects objects, std::shared_ptr<TWakeTarget> target)
    : objects_(objects), target_(std::move(target)) {
  for (const TWaitable* object : objects_) {
    std::lock_guard guard(object->lock_);
    const_cast<TWaitable*>(object)->waiters_.push_back(this);
  }
}

TWaiter::~TWaiter() {
  for (const TWaitable* object : objects_) {
    std::lock_guard guard(object->lock_);
    auto& list = const_cast<TWaitable*>(object)->waiters_;
    list.erase(std::find(list.begin(), list.end(), this));
  }
}

std::int32_t TWaiter::ReadyIndex() const {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]->Ready()) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TWaitable::WakeWaiters(std::unique_lock<std::mutex> held) {
  // Most objects have one waiter or two; a few fit without the heap.
  std::array<std::shared_ptr<TWakeTarget>, 4> few;
  std::vector<std::shared_ptr<TWakeTarget>> more;
  std::size_t count = 0;
  for (const TWaiter* waiter : waiters_) {
    if (count < few.size()) {
      few[count++] = waiter->SharedTarget();
    } else {
      more.push_back(waiter->SharedTarget());
    }
  }
  held.unlock();
  for (std::size_t i = 0; i < count; ++i) WakeThread(*few[i]);
  for (const auto& target : more) WakeThread(*target);
}

void TEvent::Set() {
  std::unique_lock guard(lock_);
  if (state_) return;
  state_ = true;
  WakeWaiters(std::move(guard));
}

void TEvent::Reset() {
  std::lock_guard guard(lock_);
  state_ = false;
}

bool TEvent::IsSet() const {
  std::lock_guard guard(lock_);
  return state_;
}

}  // namespace zqv
