// The device manager's swept IQ around the rest of its life, on the manager's
// bench with the device libraries' RF control and hardware model, the real
// consumers and a fake calibration, the emulated instrument on real time: an
// alignment in the middle of a sweep leaves the client's list, its step and
// the result it holds as they were (the alignment itself takes plain
// blocks); a disconnect while the sweep runs, and the manager's deletion
// without one, stop the controller's threads before the objects they call go.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr int kSweptManagerWaitMs = 10000;

class SweptIQManager : public ::testing::Test {
 protected:
  SweptIQManager()
      : bench("bexel:B0000001,model=VYXB03A,tone=1700000000:-20dBm", std::make_shared<SystemClock>()) {
    bench.factory->realRFControl = true;
    bench.factory->defaultBexelObjects = true;
    bench.factory->realIQConsumer = true;
    bench.factory->realSweptConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->calibration, nullptr) << "the fake calibration";
    ASSERT_EQ(IQBLK_SetIQRecordLength(2000), noError);
    const double freqs[] = {1.69e9, 1.71e9, 1.73e9};
    const double spans[] = {40e6, 40e6, 40e6};
    const SweptIQConfig steps{true, 3, freqs, spans};
    ASSERT_EQ(UseAutoStepping(true, &steps), noError);
    ASSERT_EQ(DEVICE_Run(), noError);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }
  // The current step's result read and released.
  void TakeStep() {
    bool ready = false;
    ASSERT_EQ(IQBLK_WaitForIQDataReady(kSweptManagerWaitMs, &ready), noError);
    ASSERT_TRUE(ready);
    std::vector<::Cplx32> block(2000);
    int length = 0;
    ASSERT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, 2000), noError);
    ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  }

  ManagerTestBench bench;
};

TEST_F(SweptIQManager, AlignmentKeepsTheListTheStepAndTheHeldResult) {
  TakeStep();
  // The second step's result fetched by its header, not yet handed out.
  bool ready = false;
  ASSERT_EQ(IQBLK_WaitForIQDataReady(kSweptManagerWaitMs, &ready), noError);
  ASSERT_TRUE(ready);
  ::IQHeader header{};
  ASSERT_EQ(GetIQHeader(&header), noError);
  ASSERT_EQ(header.centerFrequency, 1.71e9);
  const IQResult* held = Manager().SweptIQHeldResult();
  ASSERT_NE(held, nullptr);
  const std::vector<double> frequencies = Manager().SweptIQConfig()->frequencies;
  const std::vector<double> spans = Manager().SweptIQConfig()->spans;

  // The alignment's own acquisitions are plain blocks.
  bool sweptDuringAlignment = true;
  ReturnStatus blockDuringAlignment = -1;
  bench.factory->calibration->onAlignment = [&] {
    sweptDuringAlignment = Manager().SweptIQConfig() != nullptr;
    ASSERT_EQ(Manager().SetIQRecordLength(1000), noError);
    ASSERT_EQ(Manager().Run(false), noError);
    bool done = false;
    blockDuringAlignment = Manager().WaitForIQDataReady(kSweptManagerWaitMs, &done);
    EXPECT_TRUE(done);
    Manager().Stop();
  };
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  EXPECT_FALSE(sweptDuringAlignment);
  EXPECT_EQ(blockDuringAlignment, noError);

  const cDataManager::SweptIQConfiguration* after = Manager().SweptIQConfig();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->frequencies, frequencies);
  EXPECT_EQ(after->spans, spans);
  EXPECT_EQ(after->index, 1);
  EXPECT_EQ(after->recordLength, 2000);
  EXPECT_EQ(Manager().SweptIQHeldResult(), held);
  int records = 0;
  ASSERT_EQ(IQBLK_GetIQRecordLength(&records), noError);
  EXPECT_EQ(records, 2000);
  // The held result is the step's still; the sweep goes on from it.
  std::vector<::Cplx32> block(2000);
  int length = 0;
  ASSERT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, 2000), noError);
  EXPECT_EQ(length, 2000);
  ASSERT_EQ(IQBLK_FinishedIQData(), noError);
  EXPECT_EQ(Manager().SweptIQHeldResult(), nullptr);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(kSweptManagerWaitMs, &ready), noError);
  ASSERT_TRUE(ready);
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_EQ(header.centerFrequency, 1.73e9);
}

TEST_F(SweptIQManager, DisconnectWhileTheSweepRunsStopsItsThreadsFirst) {
  TakeStep();
  ASSERT_TRUE(Manager().IQSwept().IsAcquiring());
  // The controller stops with the other threads, before the instrument is let go.
  ASSERT_EQ(Manager().Disconnect(), noError);
  EXPECT_FALSE(Manager().IQSwept().IsAcquiring());
  bool ready = true;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), errorNotConnected);
  // Deleted with its threads joined.
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

TEST_F(SweptIQManager, DeletionWithoutADisconnectJoinsTheThreadsBeforeTheObjectsTheyCallGo) {
  TakeStep();
  ASSERT_TRUE(Manager().IQSwept().IsAcquiring());
  // The acquire thread calls the RF control, the hardware model and the
  // controller to the last: the destructor joins it before deleting them.
  cDataManager* manager = cDataManager::Current();
  cDataManager::SetCurrent(nullptr);
  delete manager;
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

}  // namespace
}  // namespace VYX_API::test
