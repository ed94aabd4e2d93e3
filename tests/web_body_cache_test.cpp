// The bodies all server threads share: of many threads that ask at once
// for the body of one file, one makes it and the others get that same
// body; a turn that ends without a body passes to a waiting thread; a
// changed file is made anew.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "web/body_cache.h"

namespace korvane::web {
namespace {

store::FileIdentity FileAt(unsigned long long size) {
  store::FileIdentity identity;
  identity.exists = true;
  identity.size = size;
  return identity;
}

// Each thread asks for route 1 of the same file; a thread given the turn
// makes the body slowly, or, the first `failures` times, gives up.
struct Crowd {
  BodyCache cache{2};
  std::atomic<int> turns{0};
  std::vector<SharedText> got;

  void Run(int threads, int failures, const store::FileIdentity& identity) {
    got.assign(static_cast<size_t>(threads), nullptr);
    std::vector<std::thread> crowd;
    for (int t = 0; t < threads; ++t) {
      crowd.emplace_back([&, t] {
        for (;;) {
          BodyCache::Claim claim = cache.Get(1, identity);
          if (claim.body()) {
            got[static_cast<size_t>(t)] = claim.body();
            return;
          }
          const int turn = turns++;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (turn < failures) continue;  // the claim ends without a body
          auto body = std::make_shared<const std::string>("body " + std::to_string(turn));
          claim.Publish(body);
          got[static_cast<size_t>(t)] = body;
          return;
        }
      });
    }
    for (std::thread& thread : crowd) thread.join();
  }
};

TEST(BodyCache, OneThreadMakesTheBodyTheOthersWaitForIt) {
  Crowd crowd;
  crowd.Run(12, 0, FileAt(1));
  EXPECT_EQ(crowd.turns, 1);
  for (const SharedText& body : crowd.got) {
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body, crowd.got[0]);  // the very same text, not a copy
  }
}

TEST(BodyCache, ATurnWithoutABodyPassesToAWaitingThread) {
  Crowd crowd;
  crowd.Run(6, 2, FileAt(1));
  EXPECT_EQ(crowd.turns, 3);
  for (const SharedText& body : crowd.got) EXPECT_EQ(*body, "body 2");
}

TEST(BodyCache, AChangedFileIsMadeAnewAndOtherRoutesAreApart) {
  Crowd crowd;
  crowd.Run(4, 0, FileAt(1));
  BodyCache::Claim same = crowd.cache.Get(1, FileAt(1));
  EXPECT_EQ(same.body(), crowd.got[0]);
  BodyCache::Claim other_route = crowd.cache.Get(0, FileAt(1));
  EXPECT_EQ(other_route.body(), nullptr);  // a turn: route 0 was never made
  other_route.Release();
  crowd.Run(4, 0, FileAt(2));
  EXPECT_EQ(crowd.turns, 2);
  EXPECT_EQ(*crowd.got[3], "body 1");
}

}  // namespace
}  // namespace korvane::web
