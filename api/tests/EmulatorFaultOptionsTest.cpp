// The faults of the VYX_EMULATOR description as a client sees them through the C
// interface, each in a child process whose USB kit loads the emulator that the
// description makes (on real time, with the real family objects): the status the system
// answers once the fault has started, and a reconnect afterwards that works (the next
// open of the instrument ends the fault; a removed instrument is back after its reboot
// time).
//
// Every fault starts after 2000 ms of frames since the open: far more than the connect's
// priming block streams, so the connect itself never meets it, nor the connect, tune and
// short block after the reconnect.  (A slow machine streams more of them: every run goes
// on for as long as its stop takes to come, and with 500 ms a loaded machine met the
// fault early.)  A block whose record needs 2100 ms of frames then guarantees that the
// fault has started by the time the block is complete, or ends the wait for the block
// when the fault is on the data path.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/tests/RFControlTestBench.h"

namespace {

constexpr double kFaultRecordSeconds = 2.1;
constexpr double kFaultBandwidthHz = 1.25e6;

// Waits for the block of the run, through the waits' own status: 0 when it is
// complete; the data path's status when the wait ends with one.
ReturnStatus FaultWaitForBlock(double deadlineSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
  ReturnStatus status = 0;
  bool ready = false;
  do {
    status = IQBLK_WaitForIQDataReady(1000, &ready);
    if (status == 0 && ready) return 0;
  } while ((status == 0 || status == 303) && std::chrono::steady_clock::now() < deadline);
  return status != 0 ? status : -9999;  // -9999: no end before the deadline
}

// Starts a block whose record needs `seconds` of frames: 0 or the first failure.
ReturnStatus FaultAcquireBlock(double seconds) {
  double rate = 0.0;
  ReturnStatus status = IQBLK_SetIQBandwidth(kFaultBandwidthHz);
  if (status == 0) status = IQBLK_GetIQSampleRate(&rate);
  if (status == 0) status = IQBLK_SetIQRecordLength(static_cast<int>(std::ceil(seconds * rate)));
  if (status == 0) status = IQBLK_AcquireIQData();
  return status;
}

// One short block after the reconnect: the data path works again.
void FaultExpectABlock() {
  ASSERT_EQ(FaultAcquireBlock(0.01), 0);
  EXPECT_EQ(FaultWaitForBlock(60.0), 0);
  EXPECT_EQ(DEVICE_Stop(), 0);
}

struct FaultOptionCase {
  const char* name;
  const char* description;
  // After the long block started: provokes what the fault does and checks the status.
  std::function<void()> provoke;
};

void PrintTo(const FaultOptionCase& c, std::ostream* os) { *os << c.name; }

// The data-path faults end the wait for the block with their status.
std::function<void()> FaultEndsTheWaitWith(ReturnStatus expected) {
  return [expected] { EXPECT_EQ(FaultWaitForBlock(120.0), expected); };
}

class EmulatorFaultOption : public ::testing::TestWithParam<FaultOptionCase> {};

TEST_P(EmulatorFaultOption, TheClientSeesItsStatusAndAReconnectWorks) {
  const FaultOptionCase& c = GetParam();
  if (!VYX_API::test::HasPrivateLog()) {
    ::setenv("VYX_EMULATOR", c.description, 1);
    const int status = VYX_API::test::RerunWithPrivateLog();
    ::unsetenv("VYX_EMULATOR");
    EXPECT_EQ(status, VYX_API::test::kPrivateRunPassed);
    return;
  }
  ASSERT_EQ(DEVICE_Connect(0), 0) << "the fault starts after the connect";
  ASSERT_EQ(FaultAcquireBlock(kFaultRecordSeconds), 0);
  c.provoke();
  DEVICE_Disconnect();  // whatever the fault left of the connection

  // A removed instrument is back after its reboot time; the others are there at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int count = 0;
  int ids[DEVSRCH_MAX_NUM_DEVICES];
  char serials[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_SERIAL_MAX_STRLEN];
  char types[DEVSRCH_MAX_NUM_DEVICES][DEVSRCH_TYPE_MAX_STRLEN];
  while (DEVICE_Search(&count, ids, serials, types) == 0 && count == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(count, 1) << "the instrument is on the bus again";
  ASSERT_EQ(DEVICE_Connect(ids[0]), 0) << "the reconnect opens the instrument anew: the fault is over";
  EXPECT_EQ(CONFIG_SetCenterFreq(2e9), 0) << "the synthesizers lock";
  FaultExpectABlock();
  EXPECT_EQ(DEVICE_Disconnect(), 0);
  VYX_API::test::EndPrivateRun();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EmulatorFaultOption,
    ::testing::Values(
        // LO1 lost its lock while the block streamed: the next tune ends its re-tunes in 3009.
        FaultOptionCase{"Lo1LosesLock", "bexel:B0000911,model=VYXB03A,unlock=lo1:2000",
                        [] {
                          EXPECT_EQ(FaultWaitForBlock(60.0), 0);
                          EXPECT_EQ(DEVICE_Stop(), 0);
                          EXPECT_EQ(CONFIG_SetCenterFreq(2e9), 3009);
                        }},
        FaultOptionCase{"LeavesTheBus", "bexel:B0000912,model=VYXB03A,reboot=200,remove=2000",
                        FaultEndsTheWaitWith(3101)},
        FaultOptionCase{"DataEndpointStalls", "bexel:B0000913,model=VYXB03A,stall=2000", FaultEndsTheWaitWith(3103)},
        FaultOptionCase{"DataReadRefused", "bexel:B0000914,model=VYXB03A,datafail=2000", FaultEndsTheWaitWith(3104)},
        // Once the replies go bad, the next command fails: the run's Stop gets 3002.
        FaultOptionCase{"ShortReplies", "bexel:B0000915,model=VYXB03A,short=2000",
                        [] {
                          EXPECT_EQ(FaultWaitForBlock(60.0), 0);
                          EXPECT_EQ(DEVICE_Stop(), 3002);
                        }},
        FaultOptionCase{"CorruptReplies", "bexel:B0000916,model=VYXB03A,corrupt=2000",
                        [] {
                          EXPECT_EQ(FaultWaitForBlock(60.0), 0);
                          EXPECT_EQ(DEVICE_Stop(), 3002);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
