// The time-outs handed to libusb, in the layout of the library's own timeval.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/usbkit/LibusbTime.h"

namespace VYX_API {
namespace {

// The fields as the library reads them: two longs, seconds first.
struct LibraryFields {
  long seconds;
  long microseconds;
};

LibraryFields AsTheLibraryReadsIt(const LibusbTimeval& tv) {
  static_assert(sizeof(LibusbTimeval) == 2 * sizeof(long));
  static_assert(offsetof(LibusbTimeval, tv_usec) == sizeof(long));
  long words[2];
  std::memcpy(words, &tv, sizeof words);
  return LibraryFields{words[0], words[1]};
}

TEST(LibusbTime, TheEventLoopWaitsATenthOfASecondPerPass) {
  const LibraryFields f = AsTheLibraryReadsIt(ToLibusbTimeval(kLibusbEventLoopTimeout));
  EXPECT_EQ(f.seconds, 0);
  EXPECT_EQ(f.microseconds, 100000);
}

TEST(LibusbTime, TimeoutsSplitIntoSecondsAndMicroseconds) {
  struct Case {
    std::chrono::microseconds timeout;
    long seconds, microseconds;
  };
  const Case cases[] = {
      {std::chrono::microseconds(0), 0, 0},
      {std::chrono::microseconds(999999), 0, 999999},
      {std::chrono::milliseconds(1000), 1, 0},
      {std::chrono::milliseconds(2500), 2, 500000},
  };
  for (const Case& c : cases) {
    const LibraryFields f = AsTheLibraryReadsIt(ToLibusbTimeval(c.timeout));
    EXPECT_EQ(f.seconds, c.seconds) << c.timeout.count() << " us";
    EXPECT_EQ(f.microseconds, c.microseconds) << c.timeout.count() << " us";
  }
}

// Where this build's timeval has another layout than the system libraries'
// (64-bit time on a 32-bit system), a timeval of this build would reach the
// library as a zero time-out; the record of the library's layout does not.
TEST(LibusbTime, ThisBuildsTimevalWouldReachTheLibraryAsZero) {
  if (sizeof(timeval) == sizeof(LibusbTimeval)) GTEST_SKIP() << "this build's timeval is the library's";
  const timeval own{0, 100000};
  long words[2];
  std::memcpy(words, &own, sizeof words);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 0) << "the microseconds lie beyond the library's record";
}

}  // namespace
}  // namespace VYX_API
