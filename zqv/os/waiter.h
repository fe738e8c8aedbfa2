#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zqv/os/event.h"

namespace zqv {

// What wakes one waiting thread: defined by the platform's implementation of the waits.
struct TWakeTarget;
// Wakes the thread behind the target; called with no object's lock held.
void WakeThread(TWakeTarget& target);

using TWaitObjects = std::span<const TWaitable* const>;

// Registered with each object for the length of one wait. Objects read it under their lock, and
// a waiter unregisters under the same lock, so no object touches a waiter that has gone. A
// notifier that took its target under an object's lock keeps the target until its wake is done,
// so a late wake never lands on a target that has gone and at worst costs the thread one more
// look at its objects.
class TWaiter {
 public:
  TWaiter(TWaitObjects objects, std::shared_ptr<TWakeTarget> target);
  ~TWaiter();
  TWaiter(const TWaiter&) = delete;
  TWaiter& operator=(const TWaiter&) = delete;

  TWakeTarget& Target() const { return *target_; }
  const std::shared_ptr<TWakeTarget>& SharedTarget() const { return target_; }

  // Lowest index of a ready object, or -1.
  std::int32_t ReadyIndex() const;

 private:
  TWaitObjects objects_;
  std::shared_ptr<TWakeTarget> target_;
};

}  // namespace zqv
