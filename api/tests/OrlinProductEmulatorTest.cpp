// The Orlin product part of the device manager end to end: the device
// manager on the emulated Orlin instrument with the real RF control and the
// default Orlin objects, driven through the C interface.  The external
// reference with one connected (the reference select and the ADF4001's
// function-latch words on the wire, the settles through the RF control's
// synchronised wait, which moves the emulator's clock) and without one
// (3009, back on the internal reference); and the band plan a connect ends
// on when block 5 holds RF path gains in the legacy format, with and without
// the "/spur2340fix" switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/CGen_ADF4001.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/SmallChipMap.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/CommandLineScope.h"
#include "devices/common/cHW.h"
#include "devices/orlin/DataManagerOrlin.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"

namespace VYX_API::test {
namespace {

using VYXOrlin_API::DataManagerOrlin;

// The emulated Orlin instrument of description behind the device manager,
// with the real RF control, whose synchronised sleeps are recorded and move
// the emulator's clock instead of waiting, and the default Orlin objects.
class OrlinProductConnect {
 public:
  explicit OrlinProductConnect(const std::string& description) : bench(description) {
    bench.factory->realRFControl = true;
    bench.factory->defaultOrlinObjects = true;
    bench.factory->defaultOrlinCalibration = true;
    // The LO1 lock poll's clock moves 1 ms a reading.
    bench.factory->orlinLockPollClock = [this] { return m_lo1ClockUs += 1000; };
    auto clock = bench.clock;
    bench.factory->synchronizedWait = [this, clock](unsigned ms) {
      waits.push_back(ms);
      clock->AdvanceMs(ms);
    };
  }
  // The product part the default factory made (the device library exports
  // no type information to check it by).
  DataManagerOrlin* Product() {
    return static_cast<DataManagerOrlin*>(cDataManager::Current()->GetDataManagerProduct());
  }
  // Connects; the product's lock-wait clock then moves msPerReading at every
  // reading, and what the connect sent and waited is behind the New* reads.
  void ConnectWithLockClock(std::int64_t msPerReading) {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(Product(), nullptr);
    Product()->SetSteadyClock([this, msPerReading] { return m_lockClockMs += msPerReading; });
    NewGeneratorWords();
    NewWaits();
  }
  bool ExternalSelected() { return (bench.Firmware().Registers().Peek(0x14) & 1u) != 0; }
  // The clock generator's SPI words since the last look.
  std::vector<std::uint32_t> NewGeneratorWords() {
    auto* rf = dynamic_cast<RFControl*>(cDataManager::Current()->GetRFControl());
    EXPECT_NE(rf, nullptr);
    if (rf == nullptr) return {};
    const std::vector<std::uint32_t> all =
        bench.Firmware().SpiTransfers(ChipSelectMaskOf(rf, SmallChipMap::kClockGeneratorSelect));
    std::vector<std::uint32_t> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seenWords, all.size())),
                                   all.end());
    m_seenWords = all.size();
    return out;
  }
  std::vector<unsigned> NewWaits() {
    std::vector<unsigned> out(waits.begin() + static_cast<std::ptrdiff_t>(m_seenWaits), waits.end());
    m_seenWaits = waits.size();
    return out;
  }

  ManagerTestBench bench;
  std::vector<unsigned> waits;

 private:
  std::int64_t m_lo1ClockUs = 0;
  std::int64_t m_lockClockMs = 0;
  std::size_t m_seenWords = 0;
  std::size_t m_seenWaits = 0;
};

using Words = std::vector<std::uint32_t>;
using Waits = std::vector<unsigned>;
constexpr std::uint32_t kToExternalWord = CGen_ADF4001::kFunctionLatchExternal;
constexpr std::uint32_t kToInternalWord = CGen_ADF4001::kFunctionLatchInternal;

TEST(OrlinProductEmulator, AConnectedReferenceIsSelectedAndLeftAgain) {
  OrlinProductConnect rig("orlin:O0000001,extref=0");
  ASSERT_NO_FATAL_FAILURE(rig.ConnectWithLockClock(1));
  ASSERT_FALSE(rig.ExternalSelected());

  EXPECT_EQ(CONFIG_SetExternalRefEnable(true), noError);
  EXPECT_TRUE(rig.ExternalSelected());
  EXPECT_EQ(rig.NewGeneratorWords(), Words{kToExternalWord});
  EXPECT_EQ(rig.NewWaits(), Waits{DataManagerOrlin::kLockedSettleMs});
  bool external = false;
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_TRUE(external);
  std::int64_t lockMs = -1;
  ASSERT_EQ(GetLastElapsedExtRefLockTimeMilliseconds(&lockMs), noError);
  EXPECT_EQ(lockMs, 1) << "locked at the first reading";

  EXPECT_EQ(CONFIG_SetExternalRefEnable(false), noError);
  EXPECT_FALSE(rig.ExternalSelected());
  EXPECT_EQ(rig.NewGeneratorWords(), Words{kToInternalWord});
  EXPECT_EQ(rig.NewWaits(), Waits{DataManagerOrlin::kInternalSettleMs});
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_FALSE(external);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinProductEmulator, WithoutAReferenceTheSelectionFailsBackToInternal) {
  OrlinProductConnect rig("orlin:O0000001");
  // 100 ms a reading, so that the 5 s time-out passes at once.
  ASSERT_NO_FATAL_FAILURE(rig.ConnectWithLockClock(100));

  EXPECT_EQ(CONFIG_SetExternalRefEnable(true), DataManagerOrlin::kReferenceNotLocked);
  std::int64_t lockMs = -1;
  ASSERT_EQ(GetLastElapsedExtRefLockTimeMilliseconds(&lockMs), noError);
  EXPECT_EQ(lockMs, DataManagerOrlin::kLockTimeoutMs);
  EXPECT_FALSE(rig.ExternalSelected()) << "the manager switched back";
  EXPECT_EQ(rig.NewGeneratorWords(), (Words{kToExternalWord, kToInternalWord}));
  EXPECT_EQ(rig.NewWaits(), Waits{DataManagerOrlin::kInternalSettleMs}) << "no settle after the failed lock";
  bool external = true;
  ASSERT_EQ(CONFIG_GetExternalRefEnable(&external), noError);
  EXPECT_FALSE(external);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinProductEmulator, LegacyGainDataEndOnTheBandPlanTheSwitchChooses) {
  struct Case {
    const char* what;
    std::vector<std::string> switches;
    std::int32_t rows;
    bool listed;  // the RF path gain table in the container's error text
  };
  const Case cases[] = {
      {"without the switch: the 16-row plan", {}, 16, false},
      {"with the switch: the 13-row plan, the table not matching it", {"/spur2340fix"}, 13, true},
  };
  const VYXOrlin_API::test::CalibBytes legacy = VYXOrlin_API::test::WithWord(
      VYXOrlin_API::test::kGoldenRFPathGain, 0, VYXOrlin_API::RFPathGainCalibConstant::kLegacyVersion);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLineScope commandLine(c.switches);
    OrlinProductConnect rig("orlin:O0000001");
    ASSERT_TRUE(rig.bench.Firmware().Blocks().Store(VYXOrlin_API::RFPathGainCalibConstant::kBlock, legacy));
    ASSERT_EQ(DEVICE_Connect(0), noError);
    std::int32_t rows = 0;
    BandRecord* table = nullptr;
    cDataManager::Current()->GetHW()->GetBandTable(&rows, &table);
    EXPECT_EQ(rows, c.rows);
    char text[2048] = {};
    ASSERT_EQ(GetCalibConstantFilesErrorString(text, sizeof text), noError);
    EXPECT_EQ(std::string(text).find("RF signal path gain calibration constants") != std::string::npos, c.listed)
        << text;
    EXPECT_EQ(DEVICE_Disconnect(), noError);
  }
}

}  // namespace
}  // namespace VYX_API::test
