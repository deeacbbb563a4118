// The window's thread registry: a thread finds its own argument, and release stops and joins
// what still runs.
#include <gtest/gtest.h>

#include <atomic>

#include "thread_manager.h"
#include "updater_fixture.h"

namespace quorvex::update {
namespace {

struct Work {
  std::atomic<int> calls{0};
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> ended{false};
};

void CountOnce(void* argument, std::stop_token) { static_cast<Work*>(argument)->calls++; }

void RunUntilStopped(void* argument, std::stop_token stop) {
  auto* work = static_cast<Work*>(argument);
  work->calls++;
  // Bounded: a registry that never asks for the stop fails the test instead of hanging it.
  work->saw_stop = test::WaitUntil([&] { return stop.stop_requested(); });
  work->ended = true;
}

TEST(ThreadManager, EachThreadGetsItsArgumentAndForgetsItWhenDone) {
  CWindowMultiThreadManager threads;
  Work first, second;
  const auto a = threads.Start(&CountOnce, &first);
  const auto b = threads.Start(&CountOnce, &second);
  EXPECT_NE(a, b);
  EXPECT_TRUE(test::WaitUntil([&] { return threads.Running() == 0; }));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
}

TEST(ThreadManager, ReleaseStopsAndJoinsRunningThreads) {
  Work work;
  {
    CWindowMultiThreadManager threads;
    threads.Start(&RunUntilStopped, &work);
    ASSERT_TRUE(test::WaitUntil([&] { return work.calls == 1; }));
    EXPECT_EQ(threads.Running(), 1u);
  }  // destroyed: release
  EXPECT_TRUE(work.ended) << "the thread outlived its registry";
  EXPECT_TRUE(work.saw_stop);
}

}  // namespace
}  // namespace quorvex::update
