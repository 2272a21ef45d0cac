// Centre-frequency tuning of the Bexel/Cazmir hardware model over the real RF
// control, its synthesizer drivers and the live USB controller against the
// emulated instrument: the write packets of Initialize's first tune and of
// the tunes after it against golden lists (api/tests/golden/), the lock wait
// the instrument answers and its unlock switch, and the device manager's
// connect and tunes through the C interface on each maximum-frequency class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/iLO.h"
#include "api/manager/cDataManager.h"
#include "api/tests/GoldenPackets.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cHWBexel;

// The LO1 lock bit of the emulated lock-status register.
constexpr std::uint16_t kLO1LockBit = 0x0002;

// The real family set-up on the emulated instrument and the hardware model on top.
struct TuningRig {
  explicit TuningRig(const std::string& bus, const char* model) : bench(bus) {
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
    calibrated.manager.nomenclature = model;
    rf = std::make_unique<RFControl>(&calibrated.manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(1);
    rf->InitializeComponents();
    hw = NewBexelHW(calibrated.manager, *rf);
    InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
  }
  // The packets one step sends.
  template <class Step>
  std::vector<std::string> Packets(Step step) {
    const std::size_t first = bench.Wire().Count();
    step();
    return PacketLines(bench.Wire(), first);
  }
  // A tune as the interface library makes it: inside one transaction.
  std::vector<std::string> Tune(double cf) {
    return Packets([&] {
      rf->openTransaction();
      EXPECT_EQ(hw->SetCenterFreq(cf, false, -1.0), 0);
      rf->closeTransaction();
    });
  }
  bool Lo1Locked() {
    bool locked = false;
    EXPECT_EQ(hw->CheckLo1LockStatus(&locked, 20000), 0);
    return locked;
  }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  CalibratedManager calibrated;
  std::unique_ptr<RFControl> rf;
  std::unique_ptr<cHW> hw;
};

// The packets of Initialize (its 1 GHz tune at the end of the initial state),
// a same-band re-tune, a change to the low first IF at 5 GHz and the LF path.
TEST(BexelTuningPackets, InitializeAndTheTunesAfterItMatchTheirGoldenLists) {
  StartLog(LOG_ERROR);
  TuningRig rig("bexel:B0000001,model=VYXB03A", "VYXB03A");
  ExpectGolden(rig.Packets([&] { EXPECT_EQ(rig.hw->Initialize(), 0); }), "Tune_Bexel_Initialize.txt");
  EXPECT_TRUE(rig.Lo1Locked()) << "the 1 GHz tune locked";
  EXPECT_EQ(rig.bench.Firmware().CentreFrequency(), 1 * kGHz);

  // A new LO1 frequency recalibrates its VCO (the lock read in the middle
  // splits the packet); once the lock check cached both, a same-band
  // re-tune is one packet.
  EXPECT_EQ(rig.Tune(1.5 * kGHz).size(), 3u);
  EXPECT_TRUE(rig.Lo1Locked());
  const std::vector<std::string> sameBand = rig.Tune(1 * kGHz);
  EXPECT_EQ(sameBand.size(), 1u) << "a same-band re-tune is one packet";
  ExpectGolden(sameBand, "Tune_Bexel_SameBand.txt");
  EXPECT_TRUE(rig.Lo1Locked());

  ExpectGolden(rig.Tune(5 * kGHz), "Tune_Bexel_LowFirstIF.txt");
  EXPECT_TRUE(rig.Lo1Locked());
  EXPECT_EQ(rig.bench.Firmware().CentreFrequency(), 5 * kGHz);

  ExpectGolden(rig.Tune(10 * kMHz), "Tune_Bexel_LFPath.txt");
  EXPECT_TRUE(rig.Lo1Locked());
  EXPECT_EQ(rig.bench.Firmware().CentreFrequency(), 10 * kMHz);
  EXPECT_TRUE(rig.hw->GetLFPathSelected());
}

TEST(BexelTuningPackets, TheUnlockSwitchFailsTheLockWaitAndDropsTheVcoCacheEntry) {
  TuningRig rig("bexel:B0000001,model=VYXB03A", "VYXB03A");
  StartLog(LOG_ERROR);
  ASSERT_EQ(rig.hw->Initialize(), 0);
  rig.Tune(2 * kGHz);
  ASSERT_TRUE(rig.Lo1Locked());
  const double lo1 = rig.hw->GetHWSettings()->LO1Freq;
  iLO* synth = rig.rf->GetLO1();
  ASSERT_NE(synth, nullptr);
  EXPECT_TRUE(synth->IsVcoCached(lo1)) << "a locked tune caches its VCO setting";

  rig.bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~kLO1LockBit);
  rig.Tune(2 * kGHz);
  EXPECT_FALSE(rig.rf->GetLastLockWaitResult());
  EXPECT_FALSE(rig.Lo1Locked());

  EXPECT_FALSE(synth->IsVcoCached(lo1)) << "the next tune recalibrates the VCO";

  rig.bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  rig.Tune(2 * kGHz);
  EXPECT_TRUE(rig.Lo1Locked());
}

// ---- through the device manager and the C interface ----

struct ModelCase {
  const char* name;
  const char* bus;
  double cfHz;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class BexelConnectAndTune : public ::testing::TestWithParam<ModelCase> {};

TEST_P(BexelConnectAndTune, ConnectTunesLockedAndTheTunedCentreFollowsTheLOPlan) {
  const ModelCase& c = GetParam();
  ManagerTestBench bench(c.bus);
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cHW* hw = cDataManager::Current()->GetHW();
  ASSERT_NE(hw, nullptr);
  ASSERT_EQ(CONFIG_SetCenterFreq(c.cfHz), noError);
  EXPECT_TRUE(cDataManager::Current()->GetRFControl()->GetLastLockWaitResult());
  EXPECT_EQ(bench.Firmware().CentreFrequency(), c.cfHz);
  double tuned = 0.0;
  ASSERT_EQ(GetTunedCenterFreq(&tuned), noError);
  const FreqSettings& fs = *hw->GetHWSettings();
  EXPECT_EQ(fs.CenterFreq, c.cfHz);
  // The tuned centre from the LO1 frequency the synthesizer obtained.
  double expected = std::fabs(fs.LO1Freq - fs.IF1Freq);
  if (hw->IsHighBandIndex(fs.FilterBand)) {
    expected = std::fabs((fs.SwapIQ ? 1.0 : -1.0) * fs.IF1Freq - (fs.FilterBand == 22 ? 1.0 : 2.0) * fs.LO1Freq);
  }
  EXPECT_DOUBLE_EQ(tuned, expected);
  EXPECT_NEAR(tuned, c.cfHz, 1e3);
  EXPECT_DOUBLE_EQ(hw->GetDigitalIFFreq(), 28 * kMHz - (tuned - c.cfHz));
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

INSTANTIATE_TEST_SUITE_P(
    Models, BexelConnectAndTune,
    ::testing::Values(ModelCase{"VYXB01A", "bexel:B0000001,model=VYXB01A", 1 * kGHz},
                      ModelCase{"VYXB03A", "bexel:B0000001,model=VYXB03A", 5 * kGHz},
                      ModelCase{"VYXB06AWithTheModule", "bexel:B0000001,model=VYXB06A,mfc", 15 * kGHz}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BexelConnectAndTune, AnUnlockedLO1EndsTheFiveRetunesIn3009) {
  ManagerTestBench bench("bexel:B0000001,model=VYXB03A");
  bench.factory->realRFControl = true;
  bench.factory->defaultBexelObjects = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  StartLog(LOG_ERROR | LOG_LOLOCK);
  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~kLO1LockBit);
  const std::size_t first = bench.Wire().Count();
  EXPECT_EQ(CONFIG_SetCenterFreq(2 * kGHz), 3009);
  // The tune and its five re-tunes, each a lock-wait packet for 2 GHz, each
  // answered unlocked and each dropping the VCO setting of its LO1 frequency.
  int lockWaits = 0;
  for (std::size_t i = first; i < bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> w = bench.Wire().Words(i);
    if (w.size() < 4 || w[2] != cUSBController::CMD_WR_REG) continue;
    for (std::size_t k = 4; k + 1 < w.size() && k < 4u + 2u * w[3]; k += 2) {
      if (w[k] == InstrumentFirmware::REG_LOCK_WAIT_MASK) ++lockWaits;
    }
  }
  EXPECT_EQ(lockWaits, 6);
  const std::string log = LogText();
  int failures = 0;
  for (std::size_t at = log.find("CheckLo1LockStatus lock failure"); at != std::string::npos;
       at = log.find("CheckLo1LockStatus lock failure", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 6);
  iLO* synth = cDataManager::Current()->GetRFControl()->GetLO1();
  ASSERT_NE(synth, nullptr);
  EXPECT_FALSE(synth->IsVcoCached(cDataManager::Current()->GetHW()->GetHWSettings()->LO1Freq));

  bench.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  EXPECT_EQ(CONFIG_SetCenterFreq(2 * kGHz), noError) << "the pending tune is tried again";
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
