// The server's task queue: every accepted connection gets a thread of its
// own, so idle keep-alive connections can never hold up new ones.
#pragma once
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace korvane::web {

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // Starts fn on a new thread; when no thread can be made, runs it here so
  // the connection is still answered and closed.
  void enqueue(std::function<void()> fn) override;
  // Waits until every started connection has finished.
  void shutdown() override;

 private:
  // Shared with the threads, so a thread that ends after shutdown returned
  // still finds it.
  struct Running {
    std::mutex mutex;
    std::condition_variable none_left;
    size_t count = 0;
  };
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

}  // namespace korvane::web
