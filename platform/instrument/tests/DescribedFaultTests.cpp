// The faults of the VYX_EMULATOR description: parsed into the spec, started once the
// instrument has sent the described milliseconds of frames since its open (not a group
// earlier), and ended by the next open, on the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {
namespace {

using Kind = InstrumentSpec::FaultKind;

TEST(DescribedFaults, TheOptionsGiveTheFaultsInTheirOrder) {
  std::vector<InstrumentSpec> s;
  std::string error;
  ASSERT_TRUE(EmulatorConfig::Parse(
      "bexel, unlock=LO1:250, UNLOCK=lo1clock:0, unlock=ref:1, unlock=lo2:2, unlock=tg:3, remove=3600000,"
      " stall=7, datafail=8, short=9, corrupt=10",
      s, error))
      << error;
  struct Expected {
    Kind kind;
    std::uint32_t afterMs;
    std::uint16_t lockBits;
  } expected[] = {{Kind::LockLoss, 250, 0x0002}, {Kind::LockLoss, 0, 0x0400},  {Kind::LockLoss, 1, 0x0001},
                  {Kind::LockLoss, 2, 0x0004},   {Kind::LockLoss, 3, 0x0008},  {Kind::Removal, 3600000, 0},
                  {Kind::DataStall, 7, 0},       {Kind::DataFailure, 8, 0},    {Kind::ShortReplies, 9, 0},
                  {Kind::CorruptReplies, 10, 0}};
  ASSERT_EQ(s[0].faults.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[0].faults[i].kind, expected[i].kind);
    EXPECT_EQ(s[0].faults[i].afterMs, expected[i].afterMs);
    EXPECT_EQ(s[0].faults[i].lockBits, expected[i].lockBits);
  }
  ASSERT_TRUE(EmulatorConfig::Parse("bexel", s, error));
  EXPECT_TRUE(s[0].faults.empty()) << "no fault unless described";
}

// One fault, described to start after 2 ms of frames: 28 frames (2 ms x 112 MS/s /
// 8,178 samples, rounded up), so the first group of 16 leaves it off and the second
// starts it; `active` tells whether its effect shows now.  A probe through the command
// channel sends no frames, so it can look after the first group too.
struct FaultCase {
  const char* name;
  const char* description;
  std::function<bool(InstrumentTestBench&, DataStream&)> active;
  bool commandProbe;
  bool removal;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Reads register 0x16 through the command channel: the live lock bits.
bool FaultLo1Unlocked(InstrumentTestBench& bench, DataStream&) {
  return (bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & 0x0002) == 0;
}

// Queues a read: false when the endpoint refuses it, else it completes whole.
bool FaultReadTaken(DataStream& stream) {
  const int slot = stream.Queue();
  if (stream.Context(slot) == nullptr) return false;
  EXPECT_TRUE(stream.Wait(slot));
  std::int32_t got = 0;
  EXPECT_TRUE(stream.Finish(slot, got));
  return true;
}

bool FaultRemoved(InstrumentTestBench& bench, DataStream& stream) {
  if (FaultReadTaken(stream)) return false;
  return !bench.Instrument().IsPresent() &&
         bench.device->DataInEndpoint()->UsbdStatus() == UsbKitUsbdStatus::DEVICE_GONE;
}

bool FaultStalled(InstrumentTestBench&, DataStream& stream) {
  const int slot = stream.Queue();
  const bool stalled = !stream.Wait(slot, 1000);
  stream.Endpoint()->Abort();
  std::int32_t got = 0;
  stream.Finish(slot, got);
  return stalled;
}

bool FaultReadRefused(InstrumentTestBench&, DataStream& stream) { return !FaultReadTaken(stream); }

// A register read's reply: cut to three words (w1 = 6), or with another sequence.
bool FaultRepliesShort(InstrumentTestBench& bench, DataStream&) {
  const Reply r = bench.Send(4, {1, 0x0001});
  return r.w.size() == 3 && r.w[1] == 6;
}

bool FaultRepliesCorrupt(InstrumentTestBench& bench, DataStream&) {
  const std::uint16_t sequence = bench.sequence;
  const Reply r = bench.Send(4, {1, 0x0001});
  EXPECT_GE(r.w.size(), 6u);
  return !r.w.empty() && r.w[0] != sequence;
}

class DescribedFaultStart : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DescribedFaultStart, StartsAfterItsFramesAndEndsAtTheNextOpen) {
  const FaultCase& c = GetParam();
  InstrumentTestBench bench(c.description);
  std::vector<UsbKitHandle> notices;
  bench.device->SetRemovalCallback([&](UsbKitHandle h) { notices.push_back(h); });
  ASSERT_TRUE(bench.Open());
  const UsbKitHandle handle = bench.device->DeviceHandle();
  bench.Send(1);  // Run
  {
    DataStream stream(bench);
    stream.Group();
    if (c.commandProbe) { EXPECT_FALSE(c.active(bench, stream)) << "16 frames sent: not yet"; }
    stream.Group();  // frames 17 to 32: the fault starts once this read is filled
    EXPECT_TRUE(c.active(bench, stream)) << "32 frames sent";
  }
  EXPECT_EQ(notices, c.removal ? std::vector<UsbKitHandle>{handle} : std::vector<UsbKitHandle>{})
      << "the removal notice reaches the device that held it open";
  if (c.removal) bench.clock->AdvanceMs(bench.Instrument().Spec().rebootMs);

  bench.device->Close();
  ASSERT_TRUE(bench.Open());
  bench.Send(1);
  DataStream stream(bench);
  EXPECT_FALSE(c.active(bench, stream)) << "a new open: over, and counting afresh";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DescribedFaultStart,
    ::testing::Values(FaultCase{"LockLoss", "bexel:B1,unlock=lo1:2", FaultLo1Unlocked, true, false},
                      FaultCase{"Removal", "bexel:B1,reboot=100,remove=2", FaultRemoved, false, true},
                      FaultCase{"DataStall", "bexel:B1,stall=2", FaultStalled, false, false},
                      FaultCase{"DataFailure", "bexel:B1,datafail=2", FaultReadRefused, false, false},
                      FaultCase{"ShortReplies", "bexel:B1,short=2", FaultRepliesShort, true, false},
                      FaultCase{"CorruptReplies", "bexel:B1,corrupt=2", FaultRepliesCorrupt, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// 0 ms: the fault is there from the open, before any frame; a removal at the open takes
// the instrument off the bus at once.
TEST(DescribedFaults, NoughtStartsAtTheOpen) {
  InstrumentTestBench stalled("bexel:B1,stall=0,unlock=lo2:0");
  ASSERT_TRUE(stalled.Open());
  EXPECT_EQ(stalled.ReadReg(InstrumentFirmware::REG_LOCK_STATUS) & 0x0004, 0) << "LO2 unlocked";
  stalled.Send(1);
  DataStream stream(stalled);
  EXPECT_TRUE(FaultStalled(stalled, stream));

  InstrumentTestBench removed("bexel:B1,remove=0");
  ASSERT_TRUE(removed.Open());
  EXPECT_FALSE(removed.Instrument().IsPresent());
  EXPECT_FALSE(removed.Send(22).sent) << "gone: an Echo does not get through";
}

// The lock loss of an Orlin instrument clears its bit of the status it reads, and only
// that bit; the next open gives it back, and a 0 ms fault then starts again at once.
TEST(DescribedFaults, AnOrlinLockLossClearsOnlyItsBit) {
  InstrumentTestBench bench("orlin:O1,unlock=lo2:0");
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS),
            InstrumentFirmware::LOCKED_ALL & ~std::uint16_t{0x0004});
  bench.device->Close();
  ASSERT_TRUE(bench.Open());
  EXPECT_EQ(bench.ReadReg(InstrumentFirmware::REG_LOCK_STATUS),
            InstrumentFirmware::LOCKED_ALL & ~std::uint16_t{0x0004})
      << "unlocked again from the new open";
}

}  // namespace
}  // namespace VYX_API
