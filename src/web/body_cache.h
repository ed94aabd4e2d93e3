// The bodies of the routes shared by all server threads, each kept with
// the identity of the store file it was made from (store/file_identity.h).
// A thread that needs a body that no thread has for the file as it is now
// either makes it, while the others that need it wait, or waits for the
// one that another thread is making. So a change of the store is made into
// each body once, not once per thread that is asked. Thread-safe.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "store/file_identity.h"
#include "web/reply.h"

namespace korvane::web {

class BodyCache {
 public:
  // A thread's claim on one route's body: either the body, kept or just
  // made by another thread, or the turn to make it. A turn ends with
  // Publish, or, when its body may not be kept (or is never made), with
  // Release or the end of the claim, which wakes the threads that wait so
  // that one of them makes it.
  class Claim {
   public:
    Claim() = default;
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    ~Claim() { Release(); }
    const SharedText& body() const { return body_; }
    void Publish(SharedText body);
    void Release();

   private:
    friend class BodyCache;
    BodyCache* cache_ = nullptr;  // set while the turn is open
    size_t route_ = 0;
    store::FileIdentity identity_;
    SharedText body_;
  };

  explicit BodyCache(size_t routes) : slots_(routes) {}

  // The body of the route for the file at `identity`, waiting while
  // another thread makes one; without one, the turn to make it.
  // REQUIRES: route < the number of routes given.
  Claim Get(size_t route, const store::FileIdentity& identity);

 private:
  struct Slot {
    store::FileIdentity identity;
    SharedText body;
    bool making = false;
  };
  void End(size_t route, const store::FileIdentity& identity, SharedText body);

  std::mutex mutex_;
  std::condition_variable made_;
  std::vector<Slot> slots_;
};

}  // namespace korvane::web
