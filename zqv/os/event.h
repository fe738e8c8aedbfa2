#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace zqv {

// A wait's outcomes besides the index of a signalled object.
inline constexpr std::int32_t kWaitTimeout = -1;
inline constexpr std::int32_t kWaitFailed = -2;
// Limit meaning "no limit".
inline constexpr std::int64_t kInfinite = -1;

// Defined by the platform's implementation of the waits.
class TWaiter;

// Something a thread can wait on: an event or a message queue. Waiters register with every
// object they wait on and are woken by the object when it becomes ready.
class TWaitable {
 public:
  TWaitable() = default;
  TWaitable(const TWaitable&) = delete;
  TWaitable& operator=(const TWaitable&) = delete;
  virtual ~TWaitable() = default;

  virtual bool Ready() const = 0;

 protected:
  // Takes the object's lock, held since the object became ready, and wakes every registered
  // waiter once it has released it: a woken waiter then finds the lock free.
  void WakeWaiters(std::unique_lock<std::mutex> held);
  mutable std::mutex lock_;

 private:
  friend class TWaiter;
  std::vector<TWaiter*> waiters_;
};

// Manual-reset event: stays signalled from Set until Reset.
class TEvent final : public TWaitable {
 public:
  explicit TEvent(bool signalled = false) : state_(signalled) {}
  void Set();
  void Reset();
  bool IsSet() const;
  bool Ready() const override { return IsSet(); }

 private:
  bool state_;
};

// Waits at most limitMs (kInfinite: no limit) on the objects; returns the lowest index of a
// ready object, kWaitTimeout, or kWaitFailed. A limit of 0 tests without waiting. Limits are on
// the layer's time scale.
std::int32_t WaitForObjects(std::initializer_list<const TWaitable*> objects, std::int64_t limitMs);
std::int32_t WaitForObjects(const std::vector<const TWaitable*>& objects, std::int64_t limitMs);

// The calling thread's waits look at their objects in a busy loop for at most this many
// microseconds before they sleep (0, the default: they sleep at once). Ignored, and left at 0,
// when the thread may run on one CPU only, where a spin only keeps the thread it waits for off
// the processor; the Windows backend ignores it too. Returns what applies now.
std::uint32_t SetWaitSpinMicroseconds(std::uint32_t us);
std::uint32_t WaitSpinMicroseconds();
// False where a spin is ignored: the calling thread may run on one CPU only, or the platform
// does not spin.
bool WaitsCanSpin();

}  // namespace zqv
