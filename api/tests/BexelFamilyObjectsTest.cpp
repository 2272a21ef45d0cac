// The Bexel/Cazmir hardware model and product part over the live RF control
// and the emulated instrument: the register state Initialize leaves in the
// path-switch register, the reference lock loop on the emulator's clock
// (the internal reference, an external one present and absent), the default
// factory's family objects and a manager connect that uses them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/hw/DataManagerBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/common/cHW.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cHWBexel;
using VYXBexel_API::DataManagerBexel;

constexpr std::uint16_t kPathSwitchRegister = 0x36;
constexpr std::uint16_t kLO1ClockBit = 1u << 14;

// The live RF control on the Bexel/Cazmir map whose synchronised sleeps move
// the emulator's clock (the lock loop's clock reads the same one).
class ClockedRFControl : public TestRFControl {
 public:
  ClockedRFControl(cUSBController* usb, std::shared_ptr<ManualClock> clock)
      : TestRFControl(nullptr, usb), m_clock(std::move(clock)) {}
  void SynchronizedSleep(unsigned milliseconds) override {
    const bool wasOpen = TransactionOpen();
    closeTransaction();
    m_clock->AdvanceMs(milliseconds);
    ++sleeps;
    if (wasOpen) openTransaction();
  }
  int sleeps = 0;

 private:
  std::shared_ptr<ManualClock> m_clock;
};

// The hardware model as the manager holds it: reached only through the
// interface's virtual table (the device library exports no other symbol).
[[gnu::noinline]] std::unique_ptr<cHW> NewHW(DataManagerBase& manager, RFControlBase& rf) {
  return std::make_unique<cHWBexel>(manager, rf);
}

struct FamilyConnection {
  explicit FamilyConnection(const std::string& description) : bench(description) {
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<ClockedRFControl>(usb.get(), bench.clock);
    rf->InstallFamily(1, NewBexelRegisterMap());
  }
  std::int64_t NowMs() const { return static_cast<std::int64_t>(bench.clock->NowUs() / 1000u); }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<ClockedRFControl> rf;
  FakeDataManager manager;
};

struct Bit14Case {
  int architecture;
  std::uint16_t before;  // register 0x36 before Initialize
  std::uint16_t after;   // its bit 14 afterwards
};

TEST(BexelHardwareModelEmulator, TheLO1ClockBitOfThePathSwitchRegisterAfterInitialize) {
  // LO1ClockBypass and LO1ClockInHighFreqPathSelect name the same bit (14) of the
  // path-switch register.  Initialize clears the bypass and then sets the path select,
  // but RF control writes the bypass only on LO architecture 1 and the path select only
  // from architecture 2 on: the bit ends at 0 on architecture 1 (the LO1 clock
  // synthesizer in use), at 1 from architecture 2 on, and is left alone on architecture 0.
  const Bit14Case cases[] = {
      {0, kLO1ClockBit, kLO1ClockBit},
      {0, 0, 0},
      {1, kLO1ClockBit, 0},
      {2, 0, kLO1ClockBit},
  };
  for (const Bit14Case& b : cases) {
    SCOPED_TRACE("architecture " + std::to_string(b.architecture) + ", before " + std::to_string(b.before));
    FamilyConnection c("bexel:B0000001");
    c.rf->SetLOArchitecture(b.architecture);
    c.bench.Firmware().Registers().Poke(kPathSwitchRegister, b.before);
    std::unique_ptr<cHW> hw = NewHW(c.manager, *c.rf);
    InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ASSERT_EQ(hw->Initialize(), 0);
    EXPECT_FALSE(c.rf->TransactionOpen());
    EXPECT_EQ(c.bench.Firmware().Registers().Peek(kPathSwitchRegister) & kLO1ClockBit, b.after);
  }
}

TEST(BexelHardwareModelEmulator, InstrumentLimitsOfAnEmulatedInstrument) {
  FamilyConnection c("bexel:B0000001,model=VYXB03A");
  c.manager.nomenclature = "VYXB03A";
  std::unique_ptr<cHW> hw = NewHW(c.manager, *c.rf);
  InstrumentLimits limits{};
  hw->GetInstrumentLimits(&limits);
  EXPECT_TRUE(hw->Is3GHzBoard()) << "the board identity register says the front end goes above 3 GHz";
  EXPECT_FALSE(hw->GetMFCInstalled());
  EXPECT_EQ(limits.MaxCenterFreq, 7.5e9);
  EXPECT_EQ(limits.MaxVNAFreq, 7.5e9);
}

TEST(BexelProductEmulator, TheInternalReferenceAtConnectLocksAfterTheSettlingTime) {
  FamilyConnection c("bexel:B0000001");
  std::unique_ptr<cHW> hw = NewHW(c.manager, *c.rf);
  auto product = std::make_unique<DataManagerBexel>(*c.rf, *hw);
  product->SetSteadyClock([&c] { return c.NowMs(); });
  const std::int64_t start = c.NowMs();
  DataManagerProduct& p = *product;
  EXPECT_EQ(p.SetExternalRefEnable(false), 0);
  const std::int64_t took = p.GetLastElapsedExtRefLockTimeMilliseconds();
  EXPECT_GE(took, 200);
  EXPECT_LE(took, 205);
  EXPECT_EQ(c.NowMs() - start, took);
  EXPECT_EQ(c.bench.Firmware().Registers().Peek(0x14) & 1u, 0u);
  const int sleeps = c.rf->sleeps;
  EXPECT_EQ(p.SetExternalRefEnable(false), 0);
  EXPECT_EQ(c.rf->sleeps, sleeps) << "the second call finds the select as asked";
}

struct ExternalCase {
  const char* description;
  int status;
  std::int64_t minMs;
  std::int64_t maxMs;
};

TEST(BexelProductEmulator, AnExternalReferencePresentOrAbsent) {
  const ExternalCase cases[] = {
      {"bexel:B0000001,extref=300", 0, 500, 506},
      {"bexel:B0000001,extref=0", 0, 200, 205},
      {"bexel:B0000001", 3009, 5000, 5003},
  };
  for (const ExternalCase& e : cases) {
    SCOPED_TRACE(e.description);
    FamilyConnection c(e.description);
    std::unique_ptr<cHW> hw = NewHW(c.manager, *c.rf);
    auto product = std::make_unique<DataManagerBexel>(*c.rf, *hw);
    product->SetSteadyClock([&c] { return c.NowMs(); });
    DataManagerProduct& p = *product;
    ASSERT_EQ(p.SetExternalRefEnable(false), 0);
    EXPECT_EQ(p.SetExternalRefEnable(true), e.status);
    const std::int64_t took = p.GetLastElapsedExtRefLockTimeMilliseconds();
    EXPECT_GE(took, e.minMs);
    EXPECT_LE(took, e.maxMs);
    EXPECT_EQ(c.bench.Firmware().Registers().Peek(0x14) & 1u, 1u) << "the select stays on";
    bool enabled = false;
    EXPECT_EQ(p.GetExternalRefEnable(&enabled), 0);
    EXPECT_TRUE(enabled);
    // Back to the internal reference, as the interface library does after a failure.
    EXPECT_EQ(p.SetExternalRefEnable(false), 0);
    EXPECT_EQ(c.bench.Firmware().Registers().Peek(0x14) & 1u, 0u);
    EXPECT_LE(p.GetLastElapsedExtRefLockTimeMilliseconds(), 205);
  }
}

TEST(BexelFamilyObjects, TheDefaultFactoryBuildsTheBexelObjectsTheOrlinModelAndNoneForOtherFamilies) {
  USBTestBench bench("bexel:B0000001");
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  TestRFControl rf(nullptr, usb.get());
  FakeDataManager manager;
  DeviceLayerFactory factory;
  std::unique_ptr<cHW> hw(factory.CreateHW(cUSBController::FAMILY_BEXEL, manager, rf));
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->GetLFPathCrossoverFreq(), 22e6);
  EXPECT_EQ(hw->GetRFControl(), &rf);
  std::unique_ptr<DataManagerProduct> product(
      factory.CreateDataManagerProduct(cUSBController::FAMILY_BEXEL, rf, *hw, nullptr));
  ASSERT_NE(product, nullptr);
  bool enabled = true;
  EXPECT_EQ(product->GetExternalRefEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
  // The Orlin family has its hardware model (its limits tell it), not yet its product part.
  std::unique_ptr<cHW> orlin(factory.CreateHW(cUSBController::FAMILY_ORLIN, manager, rf));
  ASSERT_NE(orlin, nullptr);
  EXPECT_EQ(orlin->GetRFControl(), &rf);
  InstrumentLimits limits{};
  orlin->GetInstrumentLimits(&limits);
  EXPECT_EQ(limits.MaxCenterFreq, 6.2e9);
  EXPECT_EQ(factory.CreateDataManagerProduct(cUSBController::FAMILY_ORLIN, rf, *orlin, nullptr), nullptr);
  EXPECT_EQ(factory.CreateHW(2, manager, rf), nullptr);
  // Both are deleted through their virtual destructors (clean under the address sanitizer).
}

TEST(BexelFamilyObjects, AManagerConnectWithTheDefaultFactorysObjects) {
  ManagerTestBench bench("bexel:B0000001,model=VYXB03A");
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), 0);
  ASSERT_NE(bench.factory->madeHW, nullptr);
  EXPECT_EQ(bench.factory->hw, nullptr) << "no fake hardware model";
  double maxCf = 0.0;
  ASSERT_EQ(CONFIG_GetMaxCenterFreq(&maxCf), 0);
  EXPECT_EQ(maxCf, 7.5e9);
  EXPECT_EQ(DEVICE_Disconnect(), 0);
}

}  // namespace

namespace {

// The C interface on its own factory and the process's USB kit backend (the
// emulator the environment describes), in a child process whose backend is
// made from that environment.
TEST(BexelFamilyObjects, DeviceConnectThroughTheCInterfaceBuildsAndDeletesTheFamilyObjects) {
  if (!VYX_API::test::HasPrivateLog()) {
    ::setenv("VYX_EMULATOR", "bexel:B0000001,model=VYXB03A", 1);
    const int status = VYX_API::test::RerunWithPrivateLog();
    ::unsetenv("VYX_EMULATOR");
    EXPECT_EQ(status, VYX_API::test::kPrivateRunPassed);
    return;
  }
  EXPECT_EQ(DEVICE_Connect(0), 0) << "the hardware model and product part are built, not refused with 9901";
  double maxCf = 0.0;
  EXPECT_EQ(CONFIG_GetMaxCenterFreq(&maxCf), 0);
  EXPECT_EQ(maxCf, 7.5e9) << "the maximum of a VYXB03A without the module";
  EXPECT_EQ(DEVICE_Disconnect(), 0);
  VYX_API::test::EndPrivateRun();
}

}  // namespace
}  // namespace VYX_API::test
