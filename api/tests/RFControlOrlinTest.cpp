// The Orlin product object and register map under the real RF control: the
// switches leave as set/clear-alias writes of the Orlin registers, a field the
// series lacks sends nothing, a failed read is not "on", and against the
// emulated Orlin instrument the switches land in its register file. The
// Orlin connect refuses FX3 firmware older than the series' minimum.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/tests/ManagerTestBench.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/hardware/iTempSense.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cDefinitions.h"
#include "devices/orlin/RFControlOrlin.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXOrlin_API::RFControlOrlin;

// The product here belongs to the fixture and isn't installed in rf, so the tests call it
// directly. Members are destroyed in reverse order: the product goes before the rf it refers to,
// and rf before the controller. Keep this order when adding members.
class RFControlOrlinTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the product already exists when the map arrives and can't
  // rely on a map at construction. The RF control takes over the map and releases it in its
  // teardown.
  void SetUp() override { rf.InstallRegisterMap(new VYXOrlin_API::cControlRegistersOrlin()); }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  std::unique_ptr<RFControlProduct> product = std::make_unique<RFControlOrlin>(rf);
};

// The expected address is the register number plus an alias bit, 0x8000 to set or 0x4000 to clear,
// and the value is the mask of the bits to change. LO2 enable is mask 0x0002 of register 0x35, so
// on gives 0x8035 and off gives 0x4035 with the same mask. No read is needed to keep the
// neighbouring bits.
TEST_F(RFControlOrlinTest, SwitchesTakeTheAliasesOfTheOrlinRegisters) {
  struct Case {
    const char* name;
    void (RFControlProduct::*set)(bool);
    bool on;
    RegisterEntry write;
  };
  const Case cases[] = {
      {"LO2Enable on", &RFControlProduct::SetLO2Enable, true, Pair(0x8035, 0x0002)},
      {"LO2Enable off", &RFControlProduct::SetLO2Enable, false, Pair(0x4035, 0x0002)},
      {"MEAmpEnable on", &RFControlProduct::SetMEAmpEnable, true, Pair(0x8030, 0x0040)},
      {"MEAmpSelect off", &RFControlProduct::SetMEAmpSelect, false, Pair(0x4030, 0x0020)},
      {"PreampEnable on", &RFControlProduct::SetPreampEnable, true, Pair(0x8030, 0x0010)},
      {"NrmSourceEnable off", &RFControlProduct::SetNrmSourceEnable, false, Pair(0x4030, 0x0002)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the record so that the count below belongs to this case alone.
    usb.ClearPackets();
    (product.get()->*c.set)(c.on);
    const auto packets = usb.Packets();
    ASSERT_EQ(packets.size(), 1u) << "one write, no read";
    EXPECT_EQ(packets[0].kind, RecordingUSBController::Kind::Write);
    EXPECT_EQ(packets[0].items, std::vector<RegisterEntry>{c.write});
  }
}

TEST_F(RFControlOrlinTest, GettersReadTheirBit) {
  usb.SetRegister(0x35, 0x0002);
  // Register 0x30 holds 0x0042: masks 0x0040 and 0x0002 are set, 0x0020 is not. MEAmpSelect must
  // therefore answer false although its register isn't zero, which shows that the getter tests its
  // own bit.
  usb.SetRegister(0x30, 0x0040 | 0x0002);
  EXPECT_TRUE(product->GetLO2Enable());
  EXPECT_TRUE(product->GetMEAmpEnable());
  EXPECT_FALSE(product->GetMEAmpSelect());
  EXPECT_TRUE(product->GetNrmSourceEnable());
}

TEST_F(RFControlOrlinTest, AbsentFieldSendsNothing) {
  // Fills the register with ones, so a getter that wrongly read a bit from it would answer true.
  usb.SetRegister(0x32, 0xFFFF);
  product->SetLFAmpEnable(true);
  EXPECT_FALSE(product->GetLFAmpEnable());
  EXPECT_EQ(usb.PacketCount(), 0u) << "neither a write nor a read for a field the series lacks";
}

TEST_F(RFControlOrlinTest, FailedReadIsNotOn) {
  // The bit is set before reads are made to fail, so the false below can come only from the failed
  // read and not from a clear bit.
  usb.SetRegister(0x35, 0x0002);
  usb.FailAllReads(true);
  EXPECT_FALSE(product->GetLO2Enable());
}

class FixedSensor : public iTempSense {
 public:
  double ReadTemperature() override { return 38.5; }
};

TEST(RFControlOrlinTemperature, RFControlReadsThroughTheProduct) {
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  rf.InstallRegisterMap(new VYXOrlin_API::cControlRegistersOrlin());
  // Unlike in the fixture, the product is handed to the RF control, because ReadTemp has to find
  // it there.
  rf.InstallProduct(new RFControlOrlin(rf));
  EXPECT_EQ(rf.ReadTemp(), 0.0) << "no sensor object yet";
  rf.InstallTempSensor(new FixedSensor());
  EXPECT_EQ(rf.ReadTemp(), 38.5);
}

TEST_F(RFControlOrlinTest, LO2EnableIsLoggedUnderTheHardwareMask) {
  // In the normal run this branch starts the same test again in a child process and judges it by
  // its exit code. In the child the variable is set, the branch is skipped and the body below runs
  // against a log of its own.
  if (!HasPrivateLog()) {
    EXPECT_EQ(RerunWithPrivateLog(), kPrivateRunPassed);
    return;
  }
  GLOGGER().setCurrentLogMask(LOG_HW);
  product->SetLO2Enable(true);
  // The answer is ignored; the call is made for the log line it leaves.
  product->GetLO2Enable();
  const std::string log = ProcessLog();
  EXPECT_NE(log.find("RFControlOrlin::SetLO2Enable(1)"), std::string::npos) << log;
  EXPECT_NE(log.find("RFControlOrlin::GetLO2Enable"), std::string::npos) << log;
  // Ends the child process at once, turning failed expectations into the exit code the parent
  // compares.
  EndPrivateRun();
}

TEST(RFControlOrlinEmulator, SwitchesReachTheInstrumentsRegisters) {
  USBTestBench bench("orlin:O0000001");
  std::unique_ptr<cUSBController> usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  TestRFControl rf(nullptr, usb.get());
  rf.InstallRegisterMap(new VYXOrlin_API::cControlRegistersOrlin());
  const std::unique_ptr<RFControlProduct> product = std::make_unique<RFControlOrlin>(rf);
  RegisterFile& registers = bench.Firmware().Registers();
  // Seeds a bit unrelated to LO2. Setting mask 0x0002 must then give 0x0010 | 0x0002 = 0x0012, and
  // clearing it must return to 0x0010.
  registers.Poke(0x35, 0x0010);
  registers.Poke(0x30, 0x0000);

  product->SetLO2Enable(true);
  product->SetMEAmpEnable(true);
  product->SetPreampEnable(true);
  EXPECT_EQ(registers.Peek(0x35), 0x0012) << "the other bits of the register stay";
  EXPECT_EQ(registers.Peek(0x30), 0x0050);
  EXPECT_TRUE(product->GetLO2Enable());
  EXPECT_TRUE(product->GetMEAmpEnable());

  product->SetLO2Enable(false);
  EXPECT_EQ(registers.Peek(0x35), 0x0010);
  EXPECT_FALSE(product->GetLO2Enable());

  // Forgets the traffic of the steps above, so the zero count below covers just the two LF
  // amplifier calls.
  bench.Wire().Clear();
  product->SetLFAmpEnable(true);
  EXPECT_FALSE(product->GetLFAmpEnable());
  EXPECT_EQ(bench.Wire().Count(), 0u);
}

// The connect compares the instrument's FX3 firmware with the minimum of the
// Orlin series constants (1.7).
TEST(OrlinConnect, FirmwareOlderThanTheSeriesMinimumIsRefused) {
  struct Case {
    const char* bus;
    ReturnStatus result;
  };
  // The two versions sit on either side of the limit: 1.6 is refused with status 102, and 1.7,
  // equal to the minimum, is accepted.
  for (const Case& c : {Case{"orlin:O0000001,fx3=1.6", 102}, Case{"orlin:O0000001,fx3=1.7", noError}}) {
    SCOPED_TRACE(c.bus);
    ManagerTestBench bench(c.bus);
    // Has to be set before the connect, which is when the factory's objects are put to use.
    bench.factory->orlinFamilyObjects = true;
    EXPECT_EQ(DEVICE_Connect(0), c.result);
    if (c.result == noError) {
      ASSERT_NE(bench.factory->rfControl, nullptr);
      ASSERT_NE(bench.factory->rfControl->Definitions(), nullptr);
      EXPECT_STREQ(bench.factory->rfControl->Definitions()->GetDefaultModelName(), "VYXO01");
    }
    DEVICE_Disconnect();
  }
}

}  // namespace
}  // namespace VYX_API::test
