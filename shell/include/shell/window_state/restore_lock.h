#pragma once
// Held while a window is restored; followers only try it and skip their event while it is taken.
// Trying from the thread that holds it fails cleanly, so events raised during a restore are skipped.

#include <condition_variable>
#include <mutex>

namespace shell::window_state {

class RestoreLock {
public:
  void lock();
  bool try_lock();
  void unlock();

private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

} // namespace shell::window_state
