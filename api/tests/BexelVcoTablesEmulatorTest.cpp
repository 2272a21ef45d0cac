// The VCO tuning tables of a Bexel/Cazmir instrument derived end to end: the
// engine of a connected manager sweeps the emulated instrument's LO1 and
// tracking-generator synthesizers over a reduced range, the tables hold the
// settings the instrument reads back (its documented rule), and they survive
// the flash and a new connect.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

// Each test narrows the engine's sweep limits, derives a table over USB from the emulated
// instrument and compares the raw bytes with the setting the emulator's own rule gives at each
// grid frequency. The expected bytes come from RuleAt over Grid, the actual ones from Table, so
// both sides must keep the same order and spacing. The manager and engine pointers are filled in
// by ConnectBexelEngine and belong to the current connection, so a test that reconnects has to
// fetch them again.
class BexelVcoTables : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,tg=1,cal=nominal");
    ConnectBexelEngine(manager, engine);
  }
  void TearDown() override {
    DEVICE_Disconnect();
    bench.reset();
  }
  // The emulator's read-back rule at each frequency.
  static std::vector<std::uint8_t> RuleAt(const std::vector<double>& freqs) {
    std::vector<std::uint8_t> bytes;
    for (const double f : freqs) {
      const InstrumentFirmware::VcoSetting s = InstrumentFirmware::VcoSettingAt(f);
      // Three bytes per point, in the order core, band, bias; Table's buffer is sized and compared
      // on the same layout.
      bytes.insert(bytes.end(), {s.core, s.band, s.bias});
    }
    return bytes;
  }
  static std::vector<double> Grid(double start, int points) {
    std::vector<double> freqs;
    // Both ends count: 10 points from 3.4 GHz in 1 MHz steps end at 3.409 GHz.
    for (int i = 0; i < points; ++i) freqs.push_back(start + 1e6 * i);
    return freqs;
  }
  std::vector<std::uint8_t> Table(bool tg) {
    DSPL::iVcoCalibConstant* table =
        tg ? engine->GetConstants().GetTgVcoConstant() : engine->GetConstants().GetLo1VcoConstant();
    std::int32_t count = table->GetPointCount();
    // The 0xEE filler makes an entry the call left unwritten show up as a mismatch rather than
    // pass as a zero setting.
    std::vector<std::uint8_t> bytes(3 * static_cast<std::size_t>(count), 0xEE);
    const ReturnStatus status =
        tg ? engine->CalTGVco_GetTable(&count, bytes.data()) : engine->CalLO1Vco_GetTable(&count, bytes.data());
    EXPECT_EQ(status, 0);
    // The count goes in as the table's size and is read again after the call, so the result is cut
    // to the points reported.
    bytes.resize(3 * static_cast<std::size_t>(count));
    return bytes;
  }

  ScopedProgramDataRoot root{"bexel-vco-tables"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  VYXBexel_API::cCalibrationBexel* engine = nullptr;
};

TEST_F(BexelVcoTables, ReducedSweepsDeriveTheInstrumentsSettingsAndSurviveANewConnect) {
  engine->vcoSweepLimits.lo1StartHz = 3.4e9;
  // Both stop limits get the same value, so the sweep covers the same ten points whichever one the
  // engine applies.
  engine->vcoSweepLimits.lo1StopHz = engine->vcoSweepLimits.lo1StopWithMfcHz = 3.409e9;
  engine->vcoSweepLimits.tgStartHz = 6.795e9;
  engine->vcoSweepLimits.tgStopHz = 6.804e9;
  ASSERT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 0);
  ASSERT_EQ(engine->CAL_TGVCO_DeriveTuningTable(), 0);
  const std::vector<std::uint8_t> lo1 = Table(false);
  const std::vector<std::uint8_t> tg = Table(true);
  EXPECT_EQ(lo1, RuleAt(Grid(3.4e9, 10)));
  EXPECT_EQ(tg, RuleAt(Grid(6.795e9, 10)));
  EXPECT_EQ(bench->Firmware().Registers().Peek(0x35) & 0x0001, 0) << "the generator ends off";

  ASSERT_EQ(engine->CalLO1Vco_WriteToDevice(), 0);
  ASSERT_EQ(engine->CalTGVco_WriteToDevice(), 0);
  DEVICE_Disconnect();
  // The tables are now read through the new connection's engine and checked against the copies
  // taken before the disconnect.
  ConnectBexelEngine(manager, engine);
  EXPECT_EQ(Table(false), lo1) << "loaded at connect";
  EXPECT_EQ(Table(true), tg);
  ASSERT_EQ(engine->CalLO1Vco_ReadFromDevice(), 0);
  ASSERT_EQ(engine->CalTGVco_ReadFromDevice(), 0);
  EXPECT_EQ(Table(false), lo1);
  EXPECT_EQ(Table(true), tg);
}

TEST_F(BexelVcoTables, ALo1ThatNeverLocksEndsWith3009AndTheTableAsItWas) {
  // Taken before the sweep, so a partly written table would show in the comparison at the end.
  const std::vector<std::uint8_t> before = Table(false);
  engine->vcoSweepLimits.lo1StartHz = 3.4e9;
  engine->vcoSweepLimits.lo1StopHz = engine->vcoSweepLimits.lo1StopWithMfcHz = 3.402e9;
  // Cleared only after SetUp has connected, so the connect itself still sees a locked LO1.
  bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0002);
  EXPECT_EQ(engine->CAL_LO1VCO_DeriveTuningTable(), 3009);
  bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  EXPECT_EQ(Table(false), before);
  EXPECT_EQ(bench->Firmware().CentreFrequency(), 1e9) << "re-tuned to 1 GHz after the failed sweep";
}

}  // namespace
}  // namespace VYX_API::test
