// The small-chip drivers through RF control and the live USB controller
// against the emulated instrument: the board temperature from the emulated
// sensor, the external reference measured by the emulated counter, the
// monitor ADC, the IF ADC's test pattern, and the attenuator, gain and DAC
// words as the instrument's SPI engine and mailboxes receive them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/hardware/ADC_ADT7411.h"
#include "api/hardware/ADC_LT2261.h"
#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/CGen_ADF4106.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/IFAttenuator_DAT31R5.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/hardware/TempSense_LM95214.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "devices/bexel/hw/RFControlBexel.h"

namespace VYX_API::test {
namespace {

using Words = std::vector<std::uint32_t>;

// RF control with the Bexel/Cazmir small chips its family set-up builds.
class ChipSetRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  // seconds: the clock of the temperature sensors' one-second cache.
  void InstallChips(TempSense_LM95214::SecondsClock seconds) {
    // The family's register map is installed before the chip drivers, which receive this object
    // and work through it.
    InstallFamily(1, NewBexelRegisterMap());
    InstallProduct(new VYXBexel_API::RFControlBexel(*this));
    // The base addresses must match those under which the emulator keeps its sensors; the
    // temperature test uses the same 0x2300 and 0x2C00 to set their readings.
    m_tempSensor = new TempSense_LM95214(this, 0x2300, seconds);
    m_tempSensor2 = new TempSense_LM95214(this, 0x2C00, seconds);
    // Index 0 at 0x2200 is what GetMonitorADC1 returns, so the accessor names count from one and
    // the array from zero.
    m_monitorADC[0] = new ADC_ADT7411(this, 0x2200, false);
    m_monitorADC[1] = new ADC_ADT7411(this, 0x2100, false);
    m_ifADC = new ADC_LT2261(this);
    m_clockGenerator = new CGen_ADF4106(this);
    m_auxDAC1 = new DAC121S101(this, 0x200, 2000);
    m_ifGain = new IFGain_ADL5201(this);
    m_ifAttenuator = new IFAttenuator_DAT31R5(this);
    m_rfAttenuator = new Attenuator_PE43704(this, 0x8);
    m_rfAttenuator2 = new Attenuator_PE43704(this, 0x100);
  }
};

class SmallChipEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<ChipSetRFControl>(nullptr, usb.get());
    // The sensors' cache runs on the emulator's clock.
    rf->InstallChips([clock = bench.clock] { return static_cast<std::int64_t>(clock->NowUs() / 1000000); });
    // The revision is read from the instrument and stored, because the reference test picks its
    // expected words by it.
    rf->SetPCBRevision(static_cast<std::uint8_t>(rf->QueryPCBRevision()));
    StartLog(LOG_ERROR);
  }
  InstrumentFirmware& Firmware() { return bench.Firmware(); }
  Words SpiTo(std::uint16_t mask) { return Firmware().SpiTransfers(mask); }

  // Declared first and therefore destroyed last, after the RF control and the controller that
  // depend on it.
  USBTestBench bench{"bexel:B0000001"};
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<ChipSetRFControl> rf;
};

TEST_F(SmallChipEmulatorTest, BoardTemperatureComesFromTheEmulatedSensor) {
  EXPECT_NEAR(rf->ReadTemp(), 25.0, 0.01) << "the sensor's default reading";
  Firmware().SmallChips().SetTemperatureRaw(0x2300, 1, 0x1E00);  // 7680 x 128 / 32767
  // The first ReadTemp filled the one-second cache. Without this step the next call could still
  // return 25 instead of the new value of about 30.
  bench.clock->AdvanceMs(1000);
  EXPECT_NEAR(rf->ReadTemp(), 7680 * 128.0 / 32767, 1e-9);
  // The raw value is signed: 0xFF00 is -256, and -256 x 128 / 32767 gives about -1.0. This sensor
  // has not been read before in the test, so the clock need not move.
  Firmware().SmallChips().SetTemperatureRaw(0x2C00, 3, 0xFF00);
  double t = 0;
  ASSERT_TRUE(rf->GetTempSensor2()->ReadChannelTemperature(3, &t));
  EXPECT_NEAR(t, -1.0, 0.01);
}

TEST_F(SmallChipEmulatorTest, ExternalReferenceIsDetectedThroughTheEmulatedCounter) {
  // The emulated frequency has to be set before SetExternalReference, which measures it during the
  // call.
  Firmware().SmallChips().SetExternalReferenceMHz(10.0);
  iCGen* cgen = rf->GetClockGenerator();
  cgen->SetExternalReference(true, 0.0);
  EXPECT_DOUBLE_EQ(cgen->GetExternalReferenceFreq(), 10e6);
  EXPECT_EQ(Firmware().Registers().Peek(0x19), 1434);
  // The rows of 10 MHz in the tables of the board revisions from 3 on and below.
  const Words expected = rf->GetPCBRevision() >= 3
                             ? Words{0xA0, 0x1F8842, 0x40, 0xC4F816, 0x100640, 0x004601, 0xC4F812}
                             : Words{0xA0, 0x1F88C2, 0x40, 0x04F896, 0x120028, 0x000E01, 0x04F892};
  // Checked before the second reference is selected, because the transfer list keeps growing and
  // would then hold further words.
  EXPECT_EQ(SpiTo(0x20), expected);
  EXPECT_FALSE(LogHas("No frequency matched"));
  EXPECT_TRUE(rf->GetExtRefSelect());
  // The counter is needed for the measurement alone and must be off again once the reference has
  // been chosen.
  EXPECT_FALSE(rf->GetReferenceCountEnable());

  Firmware().SmallChips().SetExternalReferenceMHz(2.048);  // a row of both tables
  cgen->SetExternalReference(true, 0.0);
  EXPECT_DOUBLE_EQ(cgen->GetExternalReferenceFreq(), 2.048e6);
  cgen->DisableExternalReference();
  // -1.0 marks that no external reference is in use, so callers must test for it before
  // calculating with the frequency.
  EXPECT_DOUBLE_EQ(cgen->GetExternalReferenceFreq(), -1.0);
  EXPECT_FALSE(rf->GetExtRefSelect());
}

TEST_F(SmallChipEmulatorTest, MonitorAdcReadsTheEmulatedChannels) {
  EXPECT_DOUBLE_EQ(rf->GetMonitorADC2()->ReadVoltage(0), 30.0);
  // Raw 483 on a scale of 7 V over 1024 steps is about 3.30 V, the value that also serves as the
  // full scale in the channel 7 check.
  EXPECT_DOUBLE_EQ(rf->GetMonitorADC2()->ReadVoltage(9), 483 * 7.0 / 1024);
  Firmware().SmallChips().SetMonitorRaw(0x2200, 7, 1023);
  // The raw value is scaled by the supply and then by 40. At full scale, 1023, the fraction
  // becomes 1 and the result is 40 x 3.30, about 132.
  EXPECT_DOUBLE_EQ(rf->GetMonitorADC1()->ReadVoltage(7), 40 * (1023 * (483 * 7.0 / 1024) / 1023));
  rf->GetMonitorADC1()->Initialize();
  EXPECT_EQ(Firmware().Registers().Peek(0x2218), 0x09);
  EXPECT_EQ(Firmware().Registers().Peek(0x221A), 0x18);
}

TEST_F(SmallChipEmulatorTest, IfAdcTestPatternReadsBack) {
  iADC* adc = rf->GetIFADC();
  adc->WriteRegister(4, 0x01);
  EXPECT_TRUE(adc->SetTestPattern(5));
  // The pattern goes into the bits from 3 upwards and bit 0 must survive: 0x01 | 0x28 = 0x29. This
  // shows that the driver changes the register instead of replacing it.
  EXPECT_EQ(Firmware().SmallChips().IfAdcRegister(4), 0x01 | (5 << 3));
  EXPECT_EQ(adc->ReadRegister(4), 0x29);
  adc->SetOutputMode();
  EXPECT_EQ(Firmware().SmallChips().IfAdcRegister(3), 0x49);
}

TEST_F(SmallChipEmulatorTest, AttenuatorGainAndDacWordsReachTheSpiEngineAndMailboxes) {
  rf->GetIFAttenuator()->SetAttenuation(17.0);
  rf->GetIFGain()->SetGain(-20.0);
  rf->GetRFAttenuator()->SetAttenuation(-40.0, 3);
  rf->GetRFAttenuator2()->SetAttenuation(6.5, 0);
  rf->GetAuxDAC1()->Initialize();
  // 17 dB in half-dB steps is 34 = 0x22, sent inverted as 0xFFFFFFDD.
  EXPECT_EQ(SpiTo(0x10), Words{0xFFFFFFDD});
  // A gain of -20 is limited to the lowest setting, code 63. Mailbox 21 shows the limit as 10000 -
  // 1150 = 8850, that is -11.50 dB in hundredths with an offset of 10000.
  EXPECT_EQ(SpiTo(0x1), Words{63});
  // -40 is taken by magnitude and limited to 31.75 dB, which is 127 = 0x7F quarter-dB steps; the
  // second argument, 3, lands above bit 7 and gives 0x37F. Mailbox 19 holds the limited value,
  // 3175.
  EXPECT_EQ(SpiTo(0x8), Words{0x37F});
  // 6.5 dB is 26 quarter-dB steps, and the second argument of 0 adds nothing.
  EXPECT_EQ(SpiTo(0x100), Words{26});
  EXPECT_EQ(SpiTo(0x200), Words{2000});
  RegisterFile& regs = Firmware().Registers();
  // Mailboxes start at 0x1000, so 0x1014 is number 20. The attenuator mailboxes hold hundredths of
  // a dB, 17.0 becoming 1700, while that of the DAC holds the raw code.
  EXPECT_EQ(regs.Peek(0x1014), 1700) << "mailbox 20";
  EXPECT_EQ(regs.Peek(0x1015), 8850) << "mailbox 21";
  EXPECT_EQ(regs.Peek(0x1013), 3175) << "mailbox 19";
  EXPECT_EQ(regs.Peek(0x1017), 650) << "mailbox 23";
  EXPECT_EQ(regs.Peek(0x1018), 2000) << "mailbox 24";
}

}  // namespace
}  // namespace VYX_API::test
