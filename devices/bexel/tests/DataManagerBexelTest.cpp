// The Bexel/Cazmir product part of the device manager on the recording RF
// control, with the lock loop's clock and RF control's synchronised sleeps on
// one fake clock: the first-call rule, a reference that locks at once, late,
// never, or loses lock during the settling time, the flag slot 7 reports, and
// the LO1 forwards of slots 3 to 5.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iCGen.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/hw/DataManagerBexel.h"

namespace {

using VYX_API::test::FakeDataManager;
using VYX_API::test::FakeHW;
using VYX_API::test::FakeRFControl;
using VYXBexel_API::DataManagerBexel;

// RF control whose synchronised sleeps move the fake clock, with a reference
// that is locked from lockAtMs on (never when negative) until lostAtMs (never
// when negative).  The sticky flag reads 1 while the reference is not locked.
class ClockedRFControl : public FakeRFControl {
 public:
  // The clock starts at 1000, so a lockAtMs of 0 lies in the past and means the reference is
  // locked before the first call is made.
  std::int64_t nowMs = 1000;
  std::int64_t lockAtMs = -1;
  std::int64_t lostAtMs = -1;
  int stickyReads = 0;

  ClockedRFControl() {
    // The lambda holds this and works out the answer at the moment of each read, so the object has
    // to stay where it was constructed.
    refClkSticky = [this] {
      ++stickyReads;
      return !Locked();
    };
  }
  // The locked span includes lockAtMs and excludes lostAtMs: with 1000 and 1100 the reference is
  // locked from 1000 to 1099 and never again after that.
  bool Locked() const { return lockAtMs >= 0 && nowMs >= lockAtMs && (lostAtMs < 0 || nowMs < lostAtMs); }
  void SynchronizedSleep(unsigned milliseconds) override {
    FakeRFControl::SynchronizedSleep(milliseconds);
    // Apart from this line nothing moves the clock. A loop that polled without sleeping would see
    // time stand still and never reach its time-out.
    nowMs += milliseconds;
  }
  std::size_t Sleeps() const { return pauses.size(); }
};

// Keeps the calls in order, so that comparing the whole vector checks their number and sequence as
// well as their kind.
class RecordingClockGenerator : public VYX_API::iCGen {
 public:
  void EnableExternalReference() override { calls.push_back("enable"); }
  void DisableExternalReference() override { calls.push_back("disable"); }
  std::vector<std::string> calls;
};

// Returns the frequency it was built with; two of them with different values show which
// synthesizer was read.
class FixedLO : public VYX_API::iLO {
 public:
  explicit FixedLO(double hz) : m_hz(hz) {}
  double GetLOFreq() override { return m_hz; }

 private:
  double m_hz;
};

// Records the LO1 programming that the product part forwards.
class LO1RecordingHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  struct Call {
    double lo1;
    double cf;
    bool flag;
    // Tells which overload was called. The one-argument form fills cf and flag with 0.0 and false,
    // so those two carry information only when this is true.
    bool withCenter;
  };
  std::vector<Call> calls;
  VYX_API::ReturnStatus SetLO1Freq(double lo1) override {
    calls.push_back({lo1, 0.0, false, false});
    return 3004;
  }
  VYX_API::ReturnStatus SetLO1Freq(double lo1, double cf, bool flag) override {
    calls.push_back({lo1, cf, flag, true});
    return 3004;
  }
};

// The product part is declared last and so destroyed first, while the RF control and hardware
// model it was built on still exist. Its clock lambda holds this, so a bench must not be copied or
// moved.
struct ManagerBench {
  ManagerBench() {
    rf.clockGenerator = &clockGenerator;
    product = std::make_unique<DataManagerBexel>(rf, hw);
    product->SetSteadyClock([this] { return rf.nowMs; });
  }
  // The product part as the manager holds it.
  VYX_API::DataManagerProduct& Product() { return *product; }

  FakeDataManager manager;
  ClockedRFControl rf;
  RecordingClockGenerator clockGenerator;
  // Takes the manager and the address of rf, so both have to be declared above it.
  LO1RecordingHW hw{manager, &rf};
  std::unique_ptr<DataManagerBexel> product;
};

TEST(DataManagerBexel, TheFirstCallRunsTheLoopEvenWithTheSelectAlreadyThereAndASecondReturnsAtOnce) {
  ManagerBench bench;
  bench.rf.lockAtMs = 0;  // the internal reference is locked
  ASSERT_FALSE(bench.rf.GetExtRefSelect());
  EXPECT_EQ(bench.Product().SetExternalRefEnable(false), 0);
  EXPECT_GT(bench.rf.Sleeps(), 0u);
  EXPECT_EQ(bench.clockGenerator.calls, std::vector<std::string>{"disable"});
  const std::int64_t first = bench.Product().GetLastElapsedExtRefLockTimeMilliseconds();
  // A lock present from the start still costs the 200 ms settling time; the 2 ms above it leave
  // room for the 1 ms polling steps.
  EXPECT_GE(first, 200);
  EXPECT_LE(first, 202);

  // The counts are taken after the first call and compared later, so the test does not depend on
  // how many sleeps or selects that call needed.
  const std::size_t sleeps = bench.rf.Sleeps();
  const std::size_t selects = bench.rf.AccessorCallCount("SetExtRefSelect");
  EXPECT_EQ(bench.Product().SetExternalRefEnable(false), 0);
  EXPECT_EQ(bench.rf.Sleeps(), sleeps) << "a second call with the same value does nothing";
  EXPECT_EQ(bench.rf.AccessorCallCount("SetExtRefSelect"), selects);
  EXPECT_EQ(bench.clockGenerator.calls.size(), 1u);
  EXPECT_EQ(bench.Product().GetLastElapsedExtRefLockTimeMilliseconds(), first);
}

struct ManagerLockCase {
  const char* what;
  std::int64_t lockAfterMs;  // after the call starts; negative: never
  std::int64_t lostAfterMs;  // negative: never
  int status;
  // The bounds, both inclusive, on the elapsed time the product part reports.
  std::int64_t minMs;
  std::int64_t maxMs;
};

TEST(DataManagerBexel, TheExternalReferenceLockLoop) {
  // Elapsed time is the wait for lock plus 200 ms of unbroken settling: a lock at 1000 ms ends
  // near 1200. A loss at 100 ms interrupts the settling and the lock never returns, so the loop
  // runs to its 5000 ms limit. A lock at 4900 ms succeeds at about 5100, so settling that has
  // begun may finish past the limit.
  const ManagerLockCase cases[] = {
      {"locked at once", 0, -1, 0, 200, 202},
      {"locked after one second", 1000, -1, 0, 1200, 1203},
      {"never locked", -1, -1, 3009, 5000, 5002},
      {"lost during the settling time", 0, 100, 3009, 5000, 5002},
      {"locked just before the time-out", 4900, -1, 0, 5100, 5103},
  };
  for (const ManagerLockCase& c : cases) {
    SCOPED_TRACE(c.what);
    ManagerBench bench;
    const std::int64_t start = bench.rf.nowMs;
    // A negative offset must stay -1. Added to the start it would give 999, which Locked() would
    // take as a lock made before the call.
    bench.rf.lockAtMs = c.lockAfterMs < 0 ? -1 : start + c.lockAfterMs;
    bench.rf.lostAtMs = c.lostAfterMs < 0 ? -1 : start + c.lostAfterMs;
    EXPECT_EQ(bench.Product().SetExternalRefEnable(true), c.status);
    const std::int64_t elapsed = bench.Product().GetLastElapsedExtRefLockTimeMilliseconds();
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    EXPECT_EQ(elapsed, bench.rf.nowMs - start) << "the loop's time is all the call took";
    EXPECT_EQ(bench.clockGenerator.calls, std::vector<std::string>{"enable"});
    // The select is set, the sticky flag cleared by one read, the select set again.
    EXPECT_EQ(bench.rf.AccessorCallCount("SetExtRefSelect"), 2u);
    EXPECT_TRUE(bench.rf.GetExtRefSelect()) << "the select stays on after a failure";
    for (const auto& p : bench.rf.pauses) EXPECT_EQ(p.amount, 1u) << "1 ms pauses only";
    bool enabled = false;
    EXPECT_EQ(bench.Product().GetExternalRefEnable(&enabled), 0);
    EXPECT_TRUE(enabled) << "slot 7 reports the last value passed, failed or not";
  }
}

TEST(DataManagerBexel, TheInternalReferenceIsNeverReportedAsFailed) {
  ManagerBench bench;
  bench.rf.lockAtMs = bench.rf.nowMs;
  // Switching to the external reference first makes the later call with false a real change, which
  // runs the loop.
  ASSERT_EQ(bench.Product().SetExternalRefEnable(true), 0);
  bench.rf.lockAtMs = -1;  // the internal reference does not come back
  EXPECT_EQ(bench.Product().SetExternalRefEnable(false), 0);
  // The loop did run to its time-out; the status is 0 all the same, where the external reference
  // gives 3009.
  EXPECT_GE(bench.Product().GetLastElapsedExtRefLockTimeMilliseconds(), 5000);
  EXPECT_FALSE(bench.rf.GetExtRefSelect());
  EXPECT_EQ(bench.clockGenerator.calls, (std::vector<std::string>{"enable", "disable"}));
  // Starts at the opposite of the expected value, so an output that was never written fails the
  // check.
  bool enabled = true;
  EXPECT_EQ(bench.Product().GetExternalRefEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
}

TEST(DataManagerBexel, WithoutAClockGeneratorOnlyTheSelectAndTheLoopRun) {
  ManagerBench bench;
  bench.rf.clockGenerator = nullptr;
  bench.rf.lockAtMs = 0;
  EXPECT_EQ(bench.Product().SetExternalRefEnable(true), 0);
  EXPECT_TRUE(bench.rf.GetExtRefSelect());
}

TEST(DataManagerBexel, ConstructionStateAndTheBaseSlots) {
  ManagerBench bench;
  bool enabled = true;
  EXPECT_EQ(bench.Product().GetExternalRefEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(bench.Product().GetExternalRefEnable(nullptr), 0);
  EXPECT_EQ(bench.Product().GetLastElapsedExtRefLockTimeMilliseconds(), 0);
  bool allow = false;
  EXPECT_EQ(bench.Product().AllowResetOnError(&allow), 0);
  EXPECT_TRUE(allow);
  bench.Product().GetProductData();
  // Placed last, so it covers the construction and every call above it.
  EXPECT_TRUE(bench.rf.accessorCalls.empty()) << "nothing reaches the hardware before slot 6";
}

TEST(DataManagerBexel, LO1ForwardsToTheHardwareModelAndReadsThePllOnArchitecture1) {
  ManagerBench bench;
  FixedLO lo1(4.5e9), pll(4.6e9);
  EXPECT_EQ(bench.Product().GetLO1Freq(), 0.0) << "no synthesizer object";
  bench.rf.lo1 = &lo1;
  bench.rf.lo1Pll = &pll;
  bench.rf.loArchitecture = 1;
  EXPECT_EQ(bench.Product().GetLO1Freq(), 4.6e9);
  bench.rf.loArchitecture = 0;
  EXPECT_EQ(bench.Product().GetLO1Freq(), 4.5e9);
  // Of the three architectures tried only 1 reads the PLL; 2 falls back to the same object as 0.
  bench.rf.loArchitecture = 2;
  EXPECT_EQ(bench.Product().GetLO1Freq(), 4.5e9);

  bench.Product().SetLO1Freq(5.1e9, 1.2e9, true);
  bench.Product().SetLO1FreqOnly(5.2e9);
  // Stops the test here if a forward is missing, before the elements are indexed.
  ASSERT_EQ(bench.hw.calls.size(), 2u);
  EXPECT_EQ(bench.hw.calls[0].lo1, 5.1e9);
  EXPECT_EQ(bench.hw.calls[0].cf, 1.2e9);
  EXPECT_TRUE(bench.hw.calls[0].flag);
  EXPECT_TRUE(bench.hw.calls[0].withCenter);
  EXPECT_EQ(bench.hw.calls[1].lo1, 5.2e9);
  EXPECT_FALSE(bench.hw.calls[1].withCenter);
}

}  // namespace
