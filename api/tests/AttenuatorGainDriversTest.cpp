// Attenuator, gain-block and DAC behaviour beyond the golden words:
// initialisation, the module step attenuator, the AD8370's code search and
// high-gain mode, the log lines and requests that are not numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "api/hardware/Attenuator_HMC624.h"
#include "api/hardware/Attenuator_HMC939A.h"
#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/DAC_AD5680.h"
#include "api/hardware/DAC_LTC1661.h"
#include "api/hardware/IFAttenuator_DAT31R5.h"
#include "api/hardware/IFAttenuator_HMC759LP3E.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/hardware/LFGain_AD8370.h"
#include "api/tests/SmallChipTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

using Words = std::vector<std::uint32_t>;

// Each test gets its own recording USB controller and an RF control that writes through it. A test
// builds drivers on rf, calls them, and then checks the recorded SPI transfers and mailbox writes,
// or the levels that rf itself notes for the step attenuator.
class SmallChipDriverTest : public ::testing::Test {
 protected:
  // Family 1 is the default for each test; a test that needs the other register map installs
  // family 0 over it before it builds its driver.
  void SetUp() override { rf.InstallFamily(1); }
  RecordingUSBController usb;
  // Declared after usb because it holds usb's address: members are destroyed in reverse order, so
  // the controller outlives it.
  ModuleRFControl rf{nullptr, &usb};
};

TEST_F(SmallChipDriverTest, InitializeSetsZeroAttenuationAndTheDefaultGains) {
  IFAttenuator_DAT31R5 dat(&rf);
  IFAttenuator_HMC759LP3E hmc759(&rf);
  Attenuator_PE43704 pe(&rf, 0x8);
  IFGain_ADL5201 adl(&rf);
  dat.Initialize();
  hmc759.Initialize();
  pe.Initialize();
  adl.Initialize();
  // Transfers are compared in call order, one for each Initialize above, so reordering those calls
  // changes the expected list.
  EXPECT_EQ(SpiTransfers(usb),
            (std::vector<SpiTransfer>{{0x10, 0xFFFFFFFF}, {0x10, 0xFFFFFFFF}, {0x8, 0}, {0x1, 40}}));
  EXPECT_EQ(MailboxWrites(usb, 20), (std::vector<std::uint16_t>{0, 0}));
  EXPECT_EQ(MailboxWrites(usb, 21), std::vector<std::uint16_t>{10000});
  EXPECT_DOUBLE_EQ(adl.GetGain(), 0.0);
}

TEST_F(SmallChipDriverTest, DacsInitializeWithTheirStoredCodes) {
  DAC121S101 aux(&rf, 0x200, 2000);
  DAC121S101 ref(&rf, 0x4, 2048);
  DAC_AD5680 ref18(&rf, 0x4);
  aux.Initialize();
  ref.Initialize();
  ref18.Initialize();
  EXPECT_EQ(SpiTransfers(usb), (std::vector<SpiTransfer>{{0x200, 2000}, {0x4, 2048}, {0x4, 0x80000}}));
  // Both DAC121S101 objects send their constructor code over SPI, but just the one on 0x200 also
  // writes mailbox 24; the 2048 of the other is absent here.
  EXPECT_EQ(MailboxWrites(usb, 24), std::vector<std::uint16_t>{2000});
}

TEST_F(SmallChipDriverTest, LTC1661InitializesToMidScaleAndIgnoresTheMode) {
  rf.InstallFamily(0, NewOrlinRegisterMap());
  DAC_LTC1661 dac(&rf);
  dac.Initialize();
  EXPECT_EQ(dac.GetValue(), 512u);
  dac.SetValue(1023, 5);
  dac.SetValue(0);
  // Each word is 0xF000 plus the 10-bit value shifted left by two: 512 gives 0xF800, 1023 gives
  // 0xFFFC and 0 gives 0xF000. The mode 5 leaves no trace in the second word.
  EXPECT_EQ(SpiWordsTo(usb, 0x20), (Words{0xF800, 0xFFFC, 0xF000}));
  EXPECT_EQ(dac.GetValue(), 0u);
}

TEST_F(SmallChipDriverTest, StepAttenuatorGoesThroughTheModuleOnlyWhenTheLevelChanges) {
  rf.modulePresent = true;
  Attenuator_HMC939A step(&rf, 0x2822);
  step.Initialize();
  EXPECT_TRUE(rf.attenuatorLevels.empty()) << "0 dB right after construction sends nothing";
  step.SetAttenuation(-12.7);
  step.SetAttenuation(12.2);
  step.SetAttenuation(45.0);
  // The sign is dropped and the fraction cut, so -12.7 becomes 12; 12.2 is then also 12 and sends
  // nothing, and 45 is limited to 31.
  EXPECT_EQ(rf.attenuatorLevels, (std::vector<double>{12.0, 31.0}));
  EXPECT_DOUBLE_EQ(step.GetAttenuation(), 31.0);
  EXPECT_EQ(usb.PacketCount(), 0u) << "the driver writes no register itself";
}

TEST_F(SmallChipDriverTest, StepAttenuatorWithoutTheModuleKeepsLevel0) {
  Attenuator_HMC939A step(&rf, 0x2822);
  // A level that differs from the driver's own, to show that without the module the getter answers
  // 0 and not this 7.
  rf.attenuatorLevel = 7.0;
  step.SetAttenuation(10.0);
  EXPECT_EQ(step.Level(), 0);
  EXPECT_DOUBLE_EQ(step.GetAttenuation(), 0.0);
  rf.modulePresent = true;
  // The same request as before must now be sent. Had the driver stored 10 while the module was
  // absent, it would see no change and skip it.
  step.SetAttenuation(10.0);
  EXPECT_EQ(rf.attenuatorLevels, std::vector<double>{10.0}) << "the level stored without the module was 0";
}

TEST_F(SmallChipDriverTest, PE43704ReadsTheStoredCode) {
  Attenuator_PE43704 pe(&rf, 0x100);
  pe.SetAttenuation(7.6, 0x12);
  EXPECT_EQ(pe.Code(), 30);
  EXPECT_DOUBLE_EQ(pe.ReadAttenuation(0x55), 7.5);
  EXPECT_DOUBLE_EQ(pe.GetAttenuation(), 7.5);
  // 7.6 dB in steps of 0.25 dB is 30.4, rounded to code 30 (0x1E), with the address 0x12 in the
  // byte above. The single transfer also shows that ReadAttenuation answers from the stored code,
  // whatever address it is given.
  EXPECT_EQ(SpiTransfers(usb), (std::vector<SpiTransfer>{{0x100, 0x121E}}));
  EXPECT_EQ(MailboxWrites(usb, 23), std::vector<std::uint16_t>{760}) << "the clamped request, not the code";
}

TEST_F(SmallChipDriverTest, AD8370CodeSearchAndHighGainMode) {
  struct Case {
    double db;
    // Bit 7 selects the high-gain mode and the low seven bits hold n. Low mode therefore ends at n
    // = 127, which is about 17.0 dB.
    std::uint8_t code;
  };
  // Codes from the chip's transfer function: n = round(10^(g/20) / (k * 0.055744)).
  const Case cases[] = {
      {0.0, 18},                     // 1 / 0.055744 = 17.94
      {1.0, 20},                     // 1.122 / 0.055744 = 20.13
      {17.0, 127},                   // 7.079 / 0.055744 = 127.0, low mode
      {17.03, 0x80 | 18},            // high mode from G_hi on: 7.1035 / 0.39464 = 18.0
      {20.0, 0x80 | 25},             // 10 / 0.39464 = 25.34
      {-25.08, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_EQ(LFGain_AD8370::CodeFor(c.db), c.code);
    LFGain_AD8370 lf(&rf);
    EXPECT_EQ(lf.IsHighGainModeFor(c.db), (c.code & 0x80) != 0);
    const double k = (c.code & 0x80) != 0 ? 7.079458 : 1.0;
    // ComputeGain answers the gain of the rounded code, not the request: 20 dB gives n = 25, and
    // 25 * 0.39464 is about 19.88 dB.
    EXPECT_NEAR(lf.ComputeGain(c.db), 20 * std::log10(k * (c.code & 0x7F) * 0.055744), 1e-9);
  }
}

TEST_F(SmallChipDriverTest, AD8370StoresTheCodeItSends) {
  rf.InstallFamily(0, NewOrlinRegisterMap());
  LFGain_AD8370 lf(&rf);
  lf.Initialize();
  // Code 20 is what the search gives for 1 dB, in low mode.
  EXPECT_EQ(lf.Code(), 20);
  EXPECT_FALSE(lf.GetHighGainMode());
  lf.SetGain(30.0);
  EXPECT_TRUE(lf.GetHighGainMode());
  EXPECT_NEAR(lf.GetGain(), lf.ComputeGain(30.0), 1e-12);
  // 30 dB is a factor of 31.62, and 31.62 / 0.39464 rounds to 80, so the second word is 0x80 | 80
  // = 208.
  EXPECT_EQ(SpiWordsTo(usb, 0x1), (Words{20, LFGain_AD8370::CodeFor(30.0)}));
}

TEST_F(SmallChipDriverTest, IFDriversLogTheirRequests) {
  StartLog(LOG_CAL_DETAIL);
  IFAttenuator_DAT31R5 dat(&rf);
  IFGain_ADL5201 adl(&rf);
  IFAttenuator_HMC759LP3E hmc759(&rf);
  dat.SetAttenuation(-2.5);
  adl.SetGain(12.25);
  // A value the DAT31R5 was not given, since a line from either attenuator would carry the same
  // text.
  hmc759.SetAttenuation(3.0);
  EXPECT_TRUE(LogHas("IF SetAttenuation(-2.50 dB)")) << "the request as given";
  EXPECT_TRUE(LogHas("IF SetGain(12.25 dB)"));
  EXPECT_FALSE(LogHas("IF SetAttenuation(3.00 dB)")) << "the HMC759 does not log";
}

TEST_F(SmallChipDriverTest, RequestsThatAreNotNumbersCountAsZeroDb) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With the module absent the step attenuator would send no level for any request, and the empty
  // list checked below would prove nothing about NaN.
  rf.modulePresent = true;
  Attenuator_HMC624 hmc624(&rf);
  IFAttenuator_DAT31R5 dat(&rf);
  IFAttenuator_HMC759LP3E hmc759(&rf);
  Attenuator_PE43704 pe(&rf, 0x8);
  Attenuator_HMC939A step(&rf, 0x2822);
  IFGain_ADL5201 adl(&rf);
  hmc624.SetAttenuation(nan);
  dat.SetAttenuation(nan);
  hmc759.SetAttenuation(nan);
  pe.SetAttenuation(nan, 0);
  step.SetAttenuation(nan);
  adl.SetGain(nan);
  EXPECT_DOUBLE_EQ(hmc624.GetAttenuation(), 0.0);
  EXPECT_DOUBLE_EQ(dat.GetAttenuation(), 0.0);
  EXPECT_DOUBLE_EQ(hmc759.GetAttenuation(), 0.0);
  EXPECT_DOUBLE_EQ(pe.GetAttenuation(), 0.0);
  // NaN counts as 0 dB, which equals the level held since construction, so no change is sent.
  EXPECT_TRUE(rf.attenuatorLevels.empty());
  EXPECT_DOUBLE_EQ(adl.GetGain(), 0.0);
  EXPECT_EQ(LFGain_AD8370::CodeFor(nan), LFGain_AD8370::CodeFor(0.0));
}

}  // namespace
}  // namespace VYX_API::test
