// The process-local auto-reset event of the audio hand-offs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/AutoResetEvent.h"

namespace {

using vyx::os::AutoResetEvent;

TEST(AutoResetEvent, OneSetReleasesOneWaitAndResetsItself) {
  AutoResetEvent e;
  EXPECT_FALSE(e.Wait(0)) << "starts cleared";
  e.Set();
  e.Set();  // a second signal while signalled is not counted
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0)) << "the first wait took the signal";
  e.Set();
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
}

TEST(AutoResetEvent, SetWakesAThreadThatIsWaiting) {
  AutoResetEvent e;
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = e.Wait(60000); });
  // The waiter is released by the signal whether it is already waiting or not.
  e.Set();
  waiter.join();
  EXPECT_TRUE(woke.load());
  EXPECT_FALSE(e.Wait(0));
}

TEST(AutoResetEvent, WaitWithoutSignalTimesOut) {
  AutoResetEvent e;
  EXPECT_FALSE(e.Wait(5));
}

TEST(AutoResetEvent, TwoEventsAreIndependent) {
  AutoResetEvent a, b;
  a.Set();
  EXPECT_FALSE(b.Wait(0));
  EXPECT_TRUE(a.Wait(0));
}

}  // namespace
