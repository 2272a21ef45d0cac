#include "platform/os/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using vyx::os::ThreadPriority;

// The policy and priority a thread runs with.
void PolicyOf(pthread_t thread, int& policy, int& priority) {
  sched_param param{};
  ASSERT_EQ(pthread_getschedparam(thread, &policy, &param), 0);
  priority = param.sched_priority;
}

TEST(ThreadPriority, GrantedLevelsOrRefusalReportedOnce) {
  // Both threads wait until the requests are made, so that neither has ended.
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  std::thread a([go] { go.wait(); });
  std::thread b([go] { go.wait(); });
  bool firstA = true, firstB = true;
  const int rcA = vyx::os::requestThreadPriority(a.native_handle(), ThreadPriority::TimeCritical, &firstA);
  const int rcB = vyx::os::requestThreadPriority(b.native_handle(), ThreadPriority::Highest, &firstB);
  EXPECT_EQ(rcA == 0, rcB == 0) << "one process, one answer";
  if (rcA == 0) {
    // Allowed here (root or a real-time limit): no refusal to report.
    EXPECT_FALSE(firstA);
    EXPECT_FALSE(firstB);
  } else {
    // Only the process's first refusal is flagged; the thread keeps running normally.
    EXPECT_TRUE(firstA);
    EXPECT_FALSE(firstB);
    bool again = true;
    EXPECT_NE(vyx::os::requestThreadPriority(a.native_handle(), ThreadPriority::Highest, &again), 0);
    EXPECT_FALSE(again);
    EXPECT_NE(vyx::os::requestThreadPriority(a.native_handle(), ThreadPriority::Highest, nullptr), 0);
  }
  release.set_value();
  a.join();
  b.join();
}

TEST(ThreadPriority, GrantedPrioritiesFollowTheLevels) {
  // A thread that waits, so that its policy can be read back.
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  std::thread worker([go] { go.wait(); });
  int policyBefore = 0, priorityBefore = 0;
  PolicyOf(worker.native_handle(), policyBefore, priorityBefore);
  const int rc = vyx::os::requestThreadPriority(worker.native_handle(), ThreadPriority::Highest, nullptr);
  int policy = 0, priority = 0;
  PolicyOf(worker.native_handle(), policy, priority);
  if (rc != 0) {
    // Refused: the thread keeps what it had.
    EXPECT_EQ(policy, policyBefore);
    EXPECT_EQ(priority, priorityBefore);
  } else {
    EXPECT_EQ(policy, SCHED_FIFO);
    EXPECT_EQ(priority, sched_get_priority_max(SCHED_FIFO) - 2);
    ASSERT_EQ(vyx::os::requestThreadPriority(worker.native_handle(), ThreadPriority::TimeCritical, nullptr), 0);
    PolicyOf(worker.native_handle(), policy, priority);
    EXPECT_EQ(priority, sched_get_priority_max(SCHED_FIFO));
  }
  release.set_value();
  worker.join();
}

}  // namespace
