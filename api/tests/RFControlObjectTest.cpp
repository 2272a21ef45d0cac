// RFControl and SimRFControl as objects: the values after construction, the
// teardown of the family and chip objects (order, no double release), the
// forwarding of the series product and of the controller log dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

// The expected log of a whole teardown, one label per released object. Tests compare it with the
// recorded log as a complete vector, so a swapped, missing or doubled entry fails the comparison.
const std::vector<std::string> kTeardownOrder = {
    "product",         "register map",          "series constants",     "IF ADC",
    "monitor ADC 1",   "monitor ADC 2",         "monitor ADC 3",        "monitor ADC 4",
    "monitor ADC 5",   "temperature sensor 1",  "temperature sensor 2", "reference-oscillator DAC",
    "auxiliary DAC 1", "auxiliary DAC 2",       "clock generator",      "LO1",
    "LO1 clock synthesizer", "LO1 PLL",         "LO2",                  "tracking-generator LO",
    "IF gain",         "LF gain",               "IF attenuator",        "RF attenuator",
    "RF attenuator 2", "step attenuator",       "voltage monitor",      "GNSS receiver",
    "external signal generator",
};

// Uses EXPECT rather than ASSERT, so one getter that still answers a pointer doesn't hide the
// state of the others. It also covers the register map through GetControlRegisters, but not the
// GNSS receiver, which callers check on their own.
void ExpectEveryChipGetterNull(RFControlBase& rf) {
  EXPECT_EQ(rf.GetIFADC(), nullptr);
  EXPECT_EQ(rf.GetMonitorADC1(), nullptr);
  EXPECT_EQ(rf.GetMonitorADC2(), nullptr);
  EXPECT_EQ(rf.GetMonitorADC3(), nullptr);
  EXPECT_EQ(rf.GetMonitorADC4(), nullptr);
  EXPECT_EQ(rf.GetMonitorADC5(), nullptr);
  EXPECT_EQ(rf.GetTempSensor(), nullptr);
  EXPECT_EQ(rf.GetTempSensor2(), nullptr);
  EXPECT_EQ(rf.GetRefOscDAC(), nullptr);
  EXPECT_EQ(rf.GetAuxDAC1(), nullptr);
  EXPECT_EQ(rf.GetAuxDAC2(), nullptr);
  EXPECT_EQ(rf.GetLO1(), nullptr);
  EXPECT_EQ(rf.GetLO1ClockSynth(), nullptr);
  EXPECT_EQ(rf.GetLO1Pll(), nullptr);
  EXPECT_EQ(rf.GetLO2(), nullptr);
  EXPECT_EQ(rf.GetTGLO(), nullptr);
  EXPECT_EQ(rf.GetIFGain(), nullptr);
  EXPECT_EQ(rf.GetLFGain(), nullptr);
  EXPECT_EQ(rf.GetIFAttenuator(), nullptr);
  EXPECT_EQ(rf.GetRFAttenuator(), nullptr);
  EXPECT_EQ(rf.GetRFAttenuator2(), nullptr);
  EXPECT_EQ(rf.GetStepAttenuator(), nullptr);
  EXPECT_EQ(rf.GetVoltageMonitor(), nullptr);
  EXPECT_EQ(rf.GetClockGenerator(), nullptr);
  EXPECT_EQ(rf.GetExternalSigGen(), nullptr);
  EXPECT_EQ(rf.GetControlRegisters(), nullptr);
}

TEST(RFControlObject, FreshObjectAnswersItsInitialValuesAndSendsNothing) {
  RecordingUSBController usb;
  TestRFControl rf(nullptr, &usb);
  // The "not known yet" value is -1 here, while the PCB revision and the FX3 version start at 0.
  EXPECT_EQ(rf.GetLOArchitecture(), -1);
  EXPECT_EQ(rf.GetPCBRevision(), 0);
  EXPECT_EQ(rf.GetFX3Version(), 0);
  EXPECT_FALSE(rf.IsMFCPresent());
  EXPECT_FALSE(rf.IsMFC18GHzModule());
  EXPECT_FALSE(rf.IsFirmwareFlag238Set());
  EXPECT_FALSE(rf.IsSPIReadbackEnabled());
  EXPECT_FALSE(rf.GetTGEnableState());
  EXPECT_FALSE(rf.TransactionOpen());
  EXPECT_EQ(rf.GetPlatformType(), 3) << "the series constants' base value until the family is built";
  EXPECT_EQ(rf.ReadTemp(), 0.0);
  EXPECT_EQ(rf.GetDigitalPathDelaySamples(), 0);
  ExpectEveryChipGetterNull(rf);
  EXPECT_EQ(rf.GnssReceiver(), nullptr);
  EXPECT_EQ(usb.PacketCount(), 0u);
}

TEST(RFControlObject, OperationsThatNeedTheMapRefuseBeforeTheFamilySetUp) {
  RecordingUSBController usb;
  TestRFControl rf(nullptr, &usb);
  const FieldDescriptor field{0, 1, 0};
  rf.writeRegisterField(0x30, &field, 1);
  rf.WriteTestRegister(1);
  rf.spiWriteRegister(0x40, 1);
  // The three writes return nothing to check, so the empty packet record is the proof that they
  // were refused before reaching the controller.
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_EQ(rf.GetFPGaTimeStamp(), RFControl::kTimeStampReadFailed);
  EXPECT_EQ(rf.SetControlLine(1000, 1), errorFailed);
  EXPECT_EQ(rf.SetControlLine(1003, 1), errorParameter);
}

TEST(RFControlObject, TeardownReleasesEveryObjectOnceInOrder) {
  // Declared outside the block because the tracked objects write to it while rf is being
  // destroyed, and the last comparison runs after that. Inside the block usb comes before rf, so
  // the controller outlives the object that points to it.
  std::vector<std::string> log;
  {
    RecordingUSBController usb;
    TestRFControl rf(nullptr, &usb);
    rf.InstallTrackedSet(log);
    EXPECT_NE(rf.GetLO1Pll(), nullptr);
    EXPECT_NE(rf.GnssReceiver(), nullptr);
    rf.ReleaseFamily();
    // Compared before the second teardown and the clear, so this log holds the entries of the
    // first release alone.
    EXPECT_EQ(log, kTeardownOrder);
    ExpectEveryChipGetterNull(rf);
    EXPECT_EQ(rf.GnssReceiver(), nullptr);
    rf.ReleaseFamily();  // a second teardown finds nothing to free
    log.clear();
    rf.InstallTrackedSet(log);  // a new set replaces the old one
  }
  EXPECT_EQ(log, kTeardownOrder) << "the destructor runs the same teardown";
}

TEST(RFControlObject, SimulatedVariantBehavesAlikeAndTearsDownAlike) {
  std::vector<std::string> log;
  {
    RecordingUSBController usb;
    TestSimRFControl rf(nullptr, &usb);
    // The family set-up supplies the register map; without it the write below would have nothing
    // to work with.
    rf.InstallFamily(1);
    rf.openTransaction();
    rf.writeRegister(0x30, 1);
    rf.closeTransaction();
    // An ASSERT, because the next line indexes the first packet. The single write between open and
    // close must leave as one packet with one pair.
    ASSERT_EQ(usb.WritePackets().size(), 1u);
    EXPECT_EQ(usb.WritePackets()[0].items, (std::vector<RegisterEntry>{Pair(0x30, 1)}));
    // Drops the objects of the real family first, so that the tracked set goes into an empty
    // object. No release follows it, so the log checked after the block comes from the destructor.
    rf.ReleaseFamily();
    rf.InstallTrackedSet(log);
  }
  EXPECT_EQ(log, kTeardownOrder);
}

// A product whose answers differ from the 0.0 and 0 that an RF control without a product gives, so
// a forwarded call can't be mistaken for the fallback. 41.5 has an exact binary form, which lets
// the test compare doubles with EXPECT_EQ.
class ProductWithValues : public RFControlProduct {
 public:
  using RFControlProduct::RFControlProduct;
  double ReadTemp() override { return 41.5; }
  std::uint32_t GetDigitalPathDelaySamples() override { return 77; }
};

TEST(RFControlObject, ProductAnswersAndLogDumpAreForwarded) {
  RecordingUSBController usb;
  class WithProduct : public TestRFControl {
   public:
    using TestRFControl::TestRFControl;
    // Stores a raw pointer that the RF control then owns: the product is the first object its
    // teardown releases. Nothing else of the family is installed, so both forwarded answers depend
    // on the product alone.
    void Install() { this->m_product = new ProductWithValues(*this); }
  } rf(nullptr, &usb);
  rf.Install();
  EXPECT_EQ(rf.ReadTemp(), 41.5);
  EXPECT_EQ(rf.GetDigitalPathDelaySamples(), 77);
  EXPECT_TRUE(rf.SaveFX3Log());
  EXPECT_EQ(usb.fx3LogSaves, 1);
  // With a null controller the log dump has to report false instead of following the pointer.
  TestRFControl noController(nullptr, nullptr);
  EXPECT_FALSE(noController.SaveFX3Log());
}

}  // namespace
}  // namespace VYX_API::test
