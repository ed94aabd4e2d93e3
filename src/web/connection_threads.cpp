// Thread per connection with a count of the running ones; the threads are
// detached and report their end through the shared count.
#include "web/connection_threads.h"

#include <system_error>
#include <thread>

namespace korvane::web {

void ConnectionThreads::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(running_->mutex);
    ++running_->count;
  }
  auto finish = [running = running_] {
    std::lock_guard lock(running->mutex);
    --running->count;
    running->none_left.notify_all();
  };
  try {
    std::thread([fn, finish] {
      fn();
      finish();
    }).detach();
  } catch (const std::system_error&) {
    // Out of threads: answer this connection on the accepting thread.
    fn();
    finish();
  }
}

void ConnectionThreads::shutdown() {
  std::unique_lock lock(running_->mutex);
  running_->none_left.wait(lock, [this] { return running_->count == 0; });
}

}  // namespace korvane::web
