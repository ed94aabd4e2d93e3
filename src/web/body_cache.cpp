#include "web/body_cache.h"

#include <utility>

namespace korvane::web {

BodyCache::Claim::Claim(Claim&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)),
      route_(other.route_),
      identity_(other.identity_),
      body_(std::move(other.body_)) {}

BodyCache::Claim& BodyCache::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    Release();
    cache_ = std::exchange(other.cache_, nullptr);
    route_ = other.route_;
    identity_ = other.identity_;
    body_ = std::move(other.body_);
  }
  return *this;
}

void BodyCache::Claim::Publish(SharedText body) {
  if (cache_ == nullptr) return;
  std::exchange(cache_, nullptr)->End(route_, identity_, std::move(body));
}

void BodyCache::Claim::Release() { Publish(nullptr); }

BodyCache::Claim BodyCache::Get(size_t route, const store::FileIdentity& identity) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[route];
  // A body being made is waited for whatever file it is made from: when
  // that is not ours, the turn passes to one of us afterwards.
  made_.wait(lock, [&] { return !slot.making || (slot.body && slot.identity == identity); });
  Claim claim;
  if (slot.body && slot.identity == identity) {
    claim.body_ = slot.body;
    return claim;
  }
  slot.making = true;
  claim.cache_ = this;
  claim.route_ = route;
  claim.identity_ = identity;
  return claim;
}

void BodyCache::End(size_t route, const store::FileIdentity& identity, SharedText body) {
  {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[route];
    slot.making = false;
    if (body) {
      slot.identity = identity;
      slot.body = std::move(body);
    }
  }
  made_.notify_all();
}

}  // namespace korvane::web
