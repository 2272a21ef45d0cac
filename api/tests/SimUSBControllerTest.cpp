// The simulated USB controller: what it answers in place of the instrument,
// and that the live construction still runs first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/hardware/RegisterEntry.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/RecordingConsumer.h"
#include "api/usb/DataPathStatus.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/cSimUSBController.h"

namespace VYX_API::test {
namespace {

// Keeps a live emulated instrument behind the simulated controller. Without one, the tests could
// not show which calls still reach the bus and which are answered locally.
struct SimBench : USBTestBench {
  SimBench() : USBTestBench("bexel:B0000001") { StartLog(LOG_ERROR | LOG_TRACE); }
  std::unique_ptr<cSimUSBController> Make() { return std::make_unique<cSimUSBController>(nullptr, tap, FakeClock()); }
};

TEST(SimUSBController, LiveConstructionRunsFirst) {
  SimBench bench;
  auto sim = bench.Make();
  // The live construction sent Echo and read the nomenclature from the
  // instrument on the bus; every later read takes the simulated path, finds
  // no calibration block and sends nothing.
  ASSERT_GE(bench.Wire().Count(), 2u);
  // Word 2 of a recorded transfer holds the command code.
  EXPECT_EQ(bench.Wire().Words(0)[2], cUSBController::CMD_ECHO);
  std::wstring name;
  // With true, the answer is the name kept from the construction. With false, the controller looks
  // again, now along the simulated path, and the placeholder name replaces the real one.
  EXPECT_TRUE(sim->GetDeviceNomenclature(name, true));
  EXPECT_EQ(name, L"VYXB01A");
  const std::size_t sent = bench.Wire().Count();
  EXPECT_TRUE(sim->GetDeviceNomenclature(name, false));
  EXPECT_EQ(name, L"VYXxxx");
  EXPECT_EQ(bench.Wire().Count(), sent);
}

// The length starts at the buffer's size and the bytes at 0xAB, so an absent block must leave both
// as they were. A caller has to go by the returned code, because the length alone still looks like
// 64 valid bytes.
TEST(SimUSBController, CalibrationBlocksAreAbsentAndNothingIsAllocatedOrWritten) {
  SimBench bench;
  auto sim = bench.Make();
  const std::size_t sent = bench.Wire().Count();
  std::vector<std::uint8_t> buffer(64, 0xAB);
  std::int32_t length = static_cast<std::int32_t>(buffer.size());
  for (std::int32_t block : {0, 7, 19}) {
    EXPECT_EQ(sim->CalConfigRead(block, &length, buffer.data()), 102) << block;
  }
  EXPECT_EQ(length, 64);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(bench.Wire().Count(), sent) << "no transfer after the construction";
}

// Outputs start with values that differ from the expected ones, such as count 5 against 0, so a
// call that returns true without writing anything would fail.
TEST(SimUSBController, AnswersForTheInstrument) {
  SimBench bench;
  auto sim = bench.Make();
  std::vector<std::uint16_t> words;
  // The vector goes in empty and comes back with nine words, so the controller sets its size and
  // the caller need not prepare it.
  EXPECT_EQ(sim->ReadAuxilliaryData(0x1F, 0, words), noError);
  const std::vector<std::uint16_t> expected = {0, 0, 0, 0, 0, 0, 0, 0x00FF, 0x00FF};
  EXPECT_EQ(words, expected);

  std::int32_t count = 5;
  std::int32_t codes[4] = {9, 9, 9, 9};
  EXPECT_TRUE(sim->GetPOST(&count, codes, 4));
  EXPECT_EQ(count, 0);
  std::uint8_t major = 0, minor = 0;
  EXPECT_TRUE(sim->GetVersion(&major, &minor));
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 1);
  EXPECT_TRUE(sim->IsConnected());
  EXPECT_TRUE(sim->Reboot(3));
  EXPECT_EQ(sim->NumBootLoadersRunning(), 1);
  // The scaling is 0.0 until someone sets it, so code that divides by it or multiplies with it
  // must set it first.
  EXPECT_EQ(sim->GetSampleScaling(), 0.0);
  sim->SetSampleScaling(2.5);
  EXPECT_EQ(sim->GetSampleScaling(), 2.5);
}

TEST(SimUSBController, ConnectClearsTheDisconnectStateAndDisconnectReportsClosed) {
  SimBench bench;
  auto sim = bench.Make();
  // The disconnect state is static and not tied to one controller. It is set by hand here so that
  // Connect has something to clear.
  UsbDisconnectState::SetDisconnected(true, 3103);
  EXPECT_EQ(sim->Connect(0), 0);
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected());
  // False is the fixed simulated answer and does not mean that a connection was lost: IsConnected
  // still returns true afterwards.
  EXPECT_FALSE(sim->Disconnect());
  EXPECT_TRUE(sim->IsConnected());
}

TEST(SimUSBController, RegisterTrafficSucceedsWithoutTransfers) {
  SimBench bench;
  auto sim = bench.Make();
  const std::size_t sent = bench.Wire().Count();
  RegisterEntry writes[2] = {{0x10, 1}, {0x11, 2}};
  EXPECT_TRUE(sim->WriteRegisters(writes, 2));
  // With no transfer to overwrite it, the request record is read back as if it were the reply. Two
  // addresses occupy words 4 and 5, so the values come from words 6 and 7; another number of
  // entries would move the terminator and change the expected values.
  RegisterEntry reads[2] = {{0x20, 0}, {0x21, 0}};
  EXPECT_TRUE(sim->ReadRegisters(reads, 2));
  // The reply positions (from word 6) hold what the request record holds
  // there: the terminator after the two addresses, then an unused word.
  EXPECT_EQ(reads[0].value, 0xFFFFu);
  EXPECT_EQ(reads[1].value, 0u);
  EXPECT_EQ(bench.Wire().Count(), sent);
}

TEST(SimUSBController, RunStateFollowsTheProducerAndConnectAndDisconnectReachTheConsumers) {
  SimBench bench;
  // The shared state and both consumers are declared before the controller and so outlive it,
  // which matters because its producer is given their addresses.
  ConsumerSharedState shared;
  RecordingConsumer a(&shared), b(&shared);
  StreamingParameters params;
  params.mode = StreamingParameters::MODE_SIMULATION;
  auto sim = std::make_unique<cSimUSBController>(nullptr, params, &shared, bench.tap, bench.FakeClock());
  sim->GetProducer()->AddConsumer(&a);
  sim->GetProducer()->AddConsumer(&b);
  // The two consumers get different codes, so the zeros after Connect show that both were reached.
  a.SetStatusCode(DataPathStatus::DEVICE_REMOVED);
  b.SetStatusCode(DataPathStatus::NO_DATA);
  EXPECT_EQ(sim->Connect(0), 0);
  EXPECT_EQ(a.GetStatusCode(), 0) << "connect clears every consumer's status";
  EXPECT_EQ(b.GetStatusCode(), 0);

  const std::size_t sent = bench.Wire().Count();
  // Connecting does not start the flow; Run does. The sequence then checks that Stop ends the run
  // state but keeps the thread, so that a second Run can follow, and that Disconnect is what ends
  // the thread.
  EXPECT_FALSE(sim->GetRunState());
  EXPECT_TRUE(sim->Run());
  EXPECT_TRUE(sim->GetRunState());
  EXPECT_TRUE(sim->GetProducer()->HasThread());
  EXPECT_TRUE(sim->Stop());
  EXPECT_FALSE(sim->GetRunState());
  EXPECT_TRUE(sim->GetProducer()->HasThread()) << "the producer thread only idles";
  EXPECT_TRUE(sim->Run());
  EXPECT_EQ(bench.Wire().Count(), sent) << "no frames and no commands in simulation";
  EXPECT_EQ(a.Count(), 0u);

  EXPECT_FALSE(sim->Disconnect());
  EXPECT_FALSE(sim->GetProducer()->HasThread()) << "disconnect joins the producer";
  EXPECT_FALSE(sim->GetRunState());
  // The flag lives in the state shared with the consumers, so they can learn that the producer has
  // ended without asking the controller.
  EXPECT_EQ(shared.producerStopped.load(), 1);
}

}  // namespace
}  // namespace VYX_API::test
