// The family set-up of RF control over a recording controller: the chip set
// of each board revision and family, the capability reads (none with the
// minimal connect, a failed revision read tried again and then taken as 0),
// replacing one family's set by another, and the component initialisation's
// calls that depend on the chip set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/hardware/ADC_ADT7411.h"
#include "api/hardware/ADC_LT2261.h"
#include "api/hardware/Attenuator_HMC624.h"
#include "api/hardware/Attenuator_HMC939A.h"
#include "api/hardware/Attenuator_PE43704.h"
#include "api/hardware/CGen_ADF4001.h"
#include "api/hardware/CGen_ADF4106.h"
#include "api/hardware/DAC121S101.h"
#include "api/hardware/DAC_AD5322.h"
#include "api/hardware/DAC_AD5680.h"
#include "api/hardware/DAC_LTC1661.h"
#include "api/hardware/External_SigGen.h"
#include "api/hardware/GPS_SL869v2.h"
#include "api/hardware/IFAttenuator_DAT31R5.h"
#include "api/hardware/IFAttenuator_HMC759LP3E.h"
#include "api/hardware/IFGain_ADL5201.h"
#include "api/hardware/LFGain_AD8370.h"
#include "api/hardware/LO1_MAX2870.h"
#include "api/hardware/LO2_ADF4360.h"
#include "api/hardware/LO2_HMC704LP4E.h"
#include "api/hardware/LO2_HMC833LP6GE.h"
#include "api/hardware/LO_ADF5355.h"
#include "api/hardware/LO_LMX2571.h"
#include "api/hardware/LO_LMX2594.h"
#include "api/hardware/PLL_ADF4155.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/TempMon_DS1722.h"
#include "api/hardware/TempSense_LM95214.h"
#include "api/hardware/VoltMon_AD7888.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "devices/bexel/hw/RFControlBexel.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/orlin/RFControlOrlin.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using W = RegisterMapWords;

// Register the board revision is read from. BuildBexel presets it, and GetPCBRevision returns what
// the set-up made of it.
constexpr std::uint32_t kBoardIdentity = 0x01;
// The value 1 here turns IsFirmwareFlag238Set on; the value 2 does not.
constexpr std::uint32_t kMailbox238 = 0x10EE;
// The tests preset this mailbox and count its reads, but check no getter for its flag.
constexpr std::uint32_t kMailbox246 = 0x10F6;

// Compares the exact dynamic type, so an object of a class derived from T does not match, as it
// would with dynamic_cast. The null check comes first because typeid of a dereferenced null
// pointer to a polymorphic class throws. A false result therefore means either no object or
// another class.
template <class T, class P>
bool Is(P* p) {
  return p != nullptr && typeid(*p) == typeid(T);
}

// Runs the set-up against a controller that records packets and answers from preset registers. A
// test presets registers and options first, then builds a family, because InitializeFamily is
// where they take effect; afterwards it looks at the chip getters or at the recorded packets.
class RFControlFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    // The option mask lives in the global logger and outlasts the fixture. It is cleared before
    // and after each test, so an option set by one test cannot change the chip set of the next.
    GLOGGER().setCurrentOptionMask(0);
    // The waits of the set-up become empty calls, so the tests do not spend real time on them.
    rf.SetMillisecondSleep([](unsigned) {});
  }
  void TearDown() override { GLOGGER().setCurrentOptionMask(0); }

  // The Bexel/Cazmir set of a board revision.
  void BuildBexel(std::uint8_t revision) {
    // The revision must be in place before the family is set up, since the chips are chosen from
    // it during that call. Calling this again with another revision rebuilds the set in the same
    // rf.
    usb.SetRegister(kBoardIdentity, revision);
    rf.InitializeFamily(1);
  }
  // Counts read items, not packets, so an address inside a longer read is found too, and a read
  // that was repeated counts as 2. Only the low 16 bits of the recorded address are compared.
  std::size_t ReadsOf(std::uint32_t address) {
    std::size_t n = 0;
    for (const auto& packet : usb.Packets()) {
      if (packet.kind != RecordingUSBController::Kind::Read) continue;
      for (const RegisterEntry& e : packet.items) n += (e.address & 0xFFFFu) == address ? 1u : 0u;
    }
    return n;
  }
  // Joins the items of the write packets in the order they were sent; the packet boundaries are
  // lost.
  std::vector<RegisterEntry> WrittenItems() {
    std::vector<RegisterEntry> items;
    for (const auto& packet : usb.WritePackets()) items.insert(items.end(), packet.items.begin(), packet.items.end());
    return items;
  }
  // Address and value must both match, so a write to the right register with another value does
  // not count. The alias bits are part of the address.
  bool Wrote(const RegisterEntry& item) {
    for (const RegisterEntry& e : WrittenItems()) {
      if (e == item) return true;
    }
    return false;
  }

  // rf holds pointers to usb and to the manager inside calibrated, so both are declared before it
  // and outlive it.
  RecordingUSBController usb;
  CalibratedManager calibrated;
  // Another name for the object inside calibrated, not a copy, so its address can be compared with
  // the context the synthesizers hold.
  FakeCalibration& calibration = calibrated.calibration;
  TestRFControl rf{&calibrated.manager, &usb};
};

// ---- the revision table of the Bexel/Cazmir family ----

struct RevisionCase {
  std::uint8_t revision;
  // In the table below this is 2 with the LMX2594, 1 with the LMX2571 and 0 with neither.
  int architecture;
  bool lmx2594;     // LO_LMX2594 + LO2_HMC704LP4E + DAC_AD5680, no PLL
  bool lmx2571;     // LO1 clock synthesizer present
  bool dat31r5;     // IF attenuator DAT31R5 (else HMC759LP3E)
};

// The fixture already derives from testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BexelRevision : public RFControlFamily, public ::testing::WithParamInterface<RevisionCase> {};

// The two main branches differ in LO1, LO2, the reference DAC and the PLL together. The clock
// synthesizer and the IF attenuator vary on their own and are checked after them.
TEST_P(BexelRevision, BuildsTheBoardsChipSet) {
  const RevisionCase& c = GetParam();
  BuildBexel(c.revision);
  EXPECT_EQ(rf.GetPCBRevision(), c.revision);
  EXPECT_EQ(rf.GetLOArchitecture(), c.architecture);
  if (c.lmx2594) {
    EXPECT_TRUE(Is<LO_LMX2594>(rf.GetLO1()));
    EXPECT_TRUE(Is<LO2_HMC704LP4E>(rf.GetLO2()));
    // ASSERT ends the test here when the DAC is missing or of another class, before the next line
    // dereferences it.
    ASSERT_TRUE(Is<DAC_AD5680>(rf.GetRefOscDAC()));
    // 131072 is half of the 2^18 codes of this 18-bit DAC, and 2048 in the other branch is half of
    // the 2^12 codes of a 12-bit one: both start at mid-scale.
    EXPECT_EQ(rf.GetRefOscDAC()->GetValue(), 131072u);
    EXPECT_EQ(rf.GetLO1Pll(), nullptr);
  } else {
    EXPECT_TRUE(Is<LO_ADF5355>(rf.GetLO1()));
    EXPECT_TRUE(Is<LO2_HMC833LP6GE>(rf.GetLO2()));
    ASSERT_TRUE(Is<DAC121S101>(rf.GetRefOscDAC()));
    EXPECT_EQ(rf.GetRefOscDAC()->GetValue(), 2048u);
    EXPECT_TRUE(Is<PLL_ADF4155>(rf.GetLO1Pll()));
  }
  EXPECT_EQ(Is<LO_LMX2571>(rf.GetLO1ClockSynth()), c.lmx2571);
  // Is() is also false for an object of another class, so the absence of the chip needs its own
  // check.
  if (!c.lmx2571) {
    EXPECT_EQ(rf.GetLO1ClockSynth(), nullptr);
  }
  if (c.dat31r5) {
    EXPECT_TRUE(Is<IFAttenuator_DAT31R5>(rf.GetIFAttenuator()));
  } else {
    EXPECT_TRUE(Is<IFAttenuator_HMC759LP3E>(rf.GetIFAttenuator()));
  }
}

// The revisions are not ordered by architecture: 10 has the set of 6, not that of 9, so a
// comparison such as "9 or higher" would choose wrongly. Revisions 3 and 2 are the two sides of
// the change of IF attenuator. The last argument names the cases by number, as in Revision10,
// because the names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Revisions, BexelRevision,
                         ::testing::Values(RevisionCase{9, 2, true, false, true},
                                           RevisionCase{6, 1, false, true, true},
                                           RevisionCase{10, 1, false, true, true},
                                           RevisionCase{5, 0, false, false, true},
                                           RevisionCase{3, 0, false, false, true},
                                           RevisionCase{2, 0, false, false, false},
                                           RevisionCase{0, 0, false, false, false}),
                         [](const auto& info) { return "Revision" + std::to_string(info.param.revision); });

// Revision 6 gives LO1 the same class as the tracking generator's LO, which makes the check that
// they are two objects meaningful. The null checks at the end cover the chips of the Orlin family
// and the optional generator.
TEST_F(RFControlFamily, BexelFamilyBuildsEveryOtherChipWhateverTheRevision) {
  BuildBexel(6);
  EXPECT_TRUE(Is<VYXBexel_API::cControlRegistersBexel>(rf.GetControlRegisters()));
  ASSERT_NE(rf.Definitions(), nullptr);
  EXPECT_STREQ(rf.Definitions()->GetDefaultModelName(), "VYXB01A") << "the series' own constants";
  EXPECT_EQ(rf.GetPlatformType(), 1);
  EXPECT_TRUE(Is<ADC_LT2261>(rf.GetIFADC()));
  for (iADC* adc : {rf.GetMonitorADC1(), rf.GetMonitorADC2(), rf.GetMonitorADC3(), rf.GetMonitorADC4(),
                    rf.GetMonitorADC5()}) {
    EXPECT_TRUE(Is<ADC_ADT7411>(adc));
  }
  EXPECT_TRUE(Is<TempSense_LM95214>(rf.GetTempSensor()));
  EXPECT_TRUE(Is<TempSense_LM95214>(rf.GetTempSensor2()));
  ASSERT_TRUE(Is<DAC121S101>(rf.GetAuxDAC1()));
  EXPECT_EQ(rf.GetAuxDAC1()->GetValue(), 2000u);
  ASSERT_TRUE(Is<DAC_AD5322>(rf.GetAuxDAC2()));
  EXPECT_EQ(rf.GetAuxDAC2()->GetValue(), 0u);
  EXPECT_TRUE(Is<CGen_ADF4106>(rf.GetClockGenerator()));
  EXPECT_TRUE(Is<LO_ADF5355>(rf.GetTGLO()));
  EXPECT_NE(rf.GetTGLO(), rf.GetLO1());
  EXPECT_TRUE(Is<IFGain_ADL5201>(rf.GetIFGain()));
  EXPECT_TRUE(Is<Attenuator_PE43704>(rf.GetRFAttenuator()));
  EXPECT_TRUE(Is<Attenuator_PE43704>(rf.GetRFAttenuator2()));
  // Both are of one class, so the type checks alone would pass if the two getters returned the
  // same object.
  EXPECT_NE(rf.GetRFAttenuator(), rf.GetRFAttenuator2());
  EXPECT_TRUE(Is<Attenuator_HMC939A>(rf.GetStepAttenuator()));
  EXPECT_TRUE(Is<GPS_SL869v2>(rf.GnssReceiver()));
  EXPECT_EQ(rf.GetLFGain(), nullptr);
  EXPECT_EQ(rf.GetVoltageMonitor(), nullptr);
  EXPECT_EQ(rf.GetExternalSigGen(), nullptr) << "only with OPT_USE_EXTERNAL_LO1";
}

TEST_F(RFControlFamily, ExternalSignalGeneratorOnlyWithItsOption) {
  // The option has to be set before the build, because the generator is created during the family
  // set-up.
  GLOGGER().setCurrentOptionMask(OPT_USE_EXTERNAL_LO1);
  BuildBexel(6);
  EXPECT_TRUE(Is<External_SigGen>(rf.GetExternalSigGen()));
  EXPECT_TRUE(Is<LO_ADF5355>(rf.GetLO1())) << "the board's LO1 stays";
  // The option is still on here, so it is the family that keeps the generator away.
  rf.InitializeFamily(0);
  EXPECT_EQ(rf.GetExternalSigGen(), nullptr) << "never for the Orlin family";
}

// ---- the Orlin family and the others ----

TEST_F(RFControlFamily, OrlinFamilyBuildsItsSetAndLeavesTheArchitecture) {
  // With revision 9 the Bexel/Cazmir set-up would give architecture 2. Orlin reads the same
  // revision but draws no architecture from it.
  usb.SetRegister(kBoardIdentity, 9);
  rf.InitializeFamily(0);
  EXPECT_EQ(rf.GetLOArchitecture(), -1) << "the Orlin set-up leaves the member as constructed";
  EXPECT_EQ(rf.GetPCBRevision(), 9);
  EXPECT_EQ(rf.GetPlatformType(), 0);
  EXPECT_TRUE(Is<VYXOrlin_API::cControlRegistersOrlin>(rf.GetControlRegisters()));
  ASSERT_NE(rf.Definitions(), nullptr);
  EXPECT_STREQ(rf.Definitions()->GetDefaultModelName(), "VYXO01");
  EXPECT_TRUE(Is<ADC_LT2261>(rf.GetIFADC()));
  EXPECT_TRUE(Is<TempMon_DS1722>(rf.GetTempSensor()));
  ASSERT_TRUE(Is<DAC_LTC1661>(rf.GetRefOscDAC()));
  EXPECT_EQ(rf.GetRefOscDAC()->GetValue(), 0u);
  EXPECT_TRUE(Is<CGen_ADF4001>(rf.GetClockGenerator()));
  EXPECT_TRUE(Is<LO1_MAX2870>(rf.GetLO1()));
  EXPECT_TRUE(Is<LO2_ADF4360>(rf.GetLO2()));
  EXPECT_TRUE(Is<IFGain_ADL5201>(rf.GetIFGain()));
  EXPECT_TRUE(Is<LFGain_AD8370>(rf.GetLFGain()));
  EXPECT_TRUE(Is<Attenuator_HMC624>(rf.GetRFAttenuator()));
  EXPECT_TRUE(Is<VoltMon_AD7888>(rf.GetVoltageMonitor()));
  // The getters return pointers to different interfaces. As void pointers they fit in one list,
  // and a failure prints the index of the entry that was not null.
  const std::vector<void*> bexelOnly = {
      rf.GetMonitorADC1(), rf.GetMonitorADC2(),    rf.GetMonitorADC3(),      rf.GetMonitorADC4(),
      rf.GetMonitorADC5(), rf.GetTempSensor2(),    rf.GetAuxDAC1(),          rf.GetAuxDAC2(),
      rf.GetLO1ClockSynth(), rf.GetLO1Pll(),       rf.GetTGLO(),             rf.GetIFAttenuator(),
      rf.GetRFAttenuator2(), rf.GetStepAttenuator(), rf.GetExternalSigGen(), rf.GnssReceiver()};
  for (std::size_t i = 0; i < bexelOnly.size(); ++i) EXPECT_EQ(bexelOnly[i], nullptr) << i;
  EXPECT_EQ(ReadsOf(kMailbox238) + ReadsOf(kMailbox246), 0u) << "no sequencer mailboxes on platform 0";
}

TEST_F(RFControlFamily, AnyOtherFamilyBuildsNothing) {
  // A full set is built first, so the null pointers below show that the old chips were removed and
  // not merely that none were created.
  BuildBexel(9);
  rf.InitializeFamily(2);
  const std::vector<void*> all = {
      rf.GetControlRegisters(), rf.Definitions(),     rf.GetIFADC(),         rf.GetMonitorADC1(),
      rf.GetMonitorADC2(),      rf.GetMonitorADC3(),  rf.GetMonitorADC4(),   rf.GetMonitorADC5(),
      rf.GetTempSensor(),       rf.GetTempSensor2(),  rf.GetRefOscDAC(),     rf.GetAuxDAC1(),
      rf.GetAuxDAC2(),          rf.GetLO1(),          rf.GetLO1ClockSynth(), rf.GetLO1Pll(),
      rf.GetLO2(),              rf.GetTGLO(),         rf.GetIFGain(),        rf.GetLFGain(),
      rf.GetIFAttenuator(),     rf.GetRFAttenuator(), rf.GetRFAttenuator2(), rf.GetStepAttenuator(),
      rf.GetVoltageMonitor(),   rf.GetClockGenerator(), rf.GetExternalSigGen(), rf.GnssReceiver()};
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], nullptr) << i;
}

// Run under AddressSanitizer this also shows that every Bexel/Cazmir object
// is freed once, and none is used after the Orlin set replaced it.
TEST_F(RFControlFamily, BexelThenOrlinReplacesTheWholeSet) {
  // With the option on, the set to be replaced also holds the external signal generator.
  GLOGGER().setCurrentOptionMask(OPT_USE_EXTERNAL_LO1);
  BuildBexel(6);
  // Used only before the next set-up. After InitializeFamily(0) the object is gone and this
  // pointer must not be dereferenced.
  iLO* bexelPll = rf.GetLO1Pll();
  ASSERT_NE(bexelPll, nullptr);
  rf.InitializeFamily(0);
  EXPECT_EQ(rf.GetLO1Pll(), nullptr);
  EXPECT_EQ(rf.GetLO1ClockSynth(), nullptr);
  EXPECT_EQ(rf.GetTGLO(), nullptr);
  EXPECT_EQ(rf.GnssReceiver(), nullptr);
  EXPECT_TRUE(Is<LO1_MAX2870>(rf.GetLO1()));
  EXPECT_TRUE(Is<VYXOrlin_API::cControlRegistersOrlin>(rf.GetControlRegisters()));
  // The identity register still holds 6, so the set of that revision comes back.
  rf.InitializeFamily(1);
  EXPECT_TRUE(Is<LO_ADF5355>(rf.GetLO1())) << "and back";
}

// ---- capability caching ----

TEST_F(RFControlFamily, CachesTheCapabilitiesOfTheSequencerPlatform) {
  usb.fx3Major = 2;
  usb.fx3Minor = 4;
  usb.SetRegister(kMailbox238, 1);
  usb.SetRegister(kMailbox246, 1);
  BuildBexel(7);
  EXPECT_EQ(rf.GetPCBRevision(), 7);
  // Major times 100 plus minor: 2 and 4 give 204.
  EXPECT_EQ(rf.GetFX3Version(), 204);
  EXPECT_TRUE(rf.IsFirmwareFlag238Set());

  usb.SetRegister(kMailbox238, 2);
  usb.SetRegister(kMailbox246, 0);
  // A new set-up reads the mailboxes again, so the flag kept from the first one is replaced. The
  // revision register still holds 7.
  rf.InitializeFamily(1);
  EXPECT_FALSE(rf.IsFirmwareFlag238Set()) << "only the value 1 sets the flag";
}

TEST_F(RFControlFamily, MinimalConnectReadsNoCapabilityAndBuildsTheRevision0Set) {
  // The mailboxes, and the revision 9 below, are preset to values that would show in the getters
  // if they were read.
  usb.SetRegister(kMailbox238, 1);
  usb.SetRegister(kMailbox246, 1);
  GLOGGER().setCurrentOptionMask(OPT_MINIMAL_CONNECT);
  BuildBexel(9);
  EXPECT_EQ(ReadsOf(kBoardIdentity), 0u);
  EXPECT_EQ(ReadsOf(kMailbox238), 0u);
  EXPECT_EQ(ReadsOf(kMailbox246), 0u);
  // Revision 0 then goes through the normal choice of chips, so the checks below match the table's
  // row for 0.
  EXPECT_EQ(rf.GetPCBRevision(), 0);
  EXPECT_EQ(rf.GetFX3Version(), 0);
  EXPECT_FALSE(rf.IsFirmwareFlag238Set());
  EXPECT_EQ(rf.GetLOArchitecture(), 0);
  EXPECT_TRUE(Is<LO_ADF5355>(rf.GetLO1()));
  EXPECT_EQ(rf.GetLO1ClockSynth(), nullptr);
  EXPECT_TRUE(Is<IFAttenuator_HMC759LP3E>(rf.GetIFAttenuator()));
}

TEST_F(RFControlFamily, RevisionThatCannotBeReadIsTriedAgainAndTakenAs0) {
  // The reads keep failing, so the retry fails as well and the fallback is reached.
  usb.FailReadsOf({kBoardIdentity});
  BuildBexel(9);
  const std::vector<RecordingUSBController::Packet> packets = usb.Packets();
  // The loop below indexes the first three packets, so the test stops here if there are fewer.
  ASSERT_GE(packets.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const bool revisionRead = packets[i].kind == RecordingUSBController::Kind::Read && packets[i].items.size() == 1 &&
                              packets[i].items[0].address == kBoardIdentity;
    // Packets 0 and 1 must be single reads of the identity register, and packet 2 must be
    // something else.
    EXPECT_EQ(revisionRead, i < 2) << "read once more, then no further: packet " << i;
  }
  EXPECT_EQ(rf.GetPCBRevision(), 0) << "not the low byte of the failure value";
  EXPECT_EQ(rf.GetLOArchitecture(), 0);
  EXPECT_TRUE(Is<LO_ADF5355>(rf.GetLO1()));
  EXPECT_TRUE(Is<IFAttenuator_HMC759LP3E>(rf.GetIFAttenuator()));
}

TEST_F(RFControlFamily, MailboxThatCannotBeReadIsTriedAgainAndLeavesItsFlagOff) {
  usb.SetRegister(kMailbox238, 1);
  usb.FailReadsOf({kMailbox238});
  BuildBexel(7);
  // One read and one retry. The revision is still 7 afterwards, so a failed mailbox does not spoil
  // the other capabilities.
  EXPECT_EQ(ReadsOf(kMailbox238), 2u);
  EXPECT_FALSE(rf.IsFirmwareFlag238Set());
  EXPECT_EQ(rf.GetPCBRevision(), 7);
}

// ---- component initialisation ----

TEST_F(RFControlFamily, WithoutAnLO1ClockSynthesizerOnlyTheLO1LockDetectIsEnabled) {
  BuildBexel(5);
  // A register map of the test's own supplies the addresses and masks, so the expected writes
  // follow the map and not fixed numbers.
  const VYXBexel_API::cControlRegistersBexel map;
  const std::uint32_t set = static_cast<std::uint32_t>(map.Word(W::kSetAlias));
  const std::uint32_t clear = static_cast<std::uint32_t>(map.Word(W::kClearAlias));
  // Enabling sets the bit, so the write goes through the set alias with the field's mask as its
  // value.
  const RegisterEntry lockEnable = Pair(map.Word(W::kLockEnable) | set, map.BitFieldMask(W::kLO1LockEnField));
  // SetLO1ClockEnable(true) clears its active-low bit; the bypass select is written 0.
  const RegisterEntry clockEnable =
      Pair(map.Word(W::kReferenceControl) | clear, map.BitFieldMask(W::kLO1ClockEnableField));
  // Drops the packets of the set-up, so that the searches below see the component initialisation
  // alone.
  usb.ClearPackets();
  rf.InitializeComponents();
  EXPECT_TRUE(Wrote(lockEnable));
  EXPECT_FALSE(Wrote(clockEnable));
  // Writes still waiting in an open transaction would be missing from the recorded packets.
  EXPECT_FALSE(rf.TransactionOpen());

  BuildBexel(6);
  usb.ClearPackets();
  rf.InitializeComponents();
  EXPECT_TRUE(Wrote(lockEnable));
  EXPECT_TRUE(Wrote(clockEnable)) << "with the LMX2571 the LO1 clock is switched on";
}

TEST_F(RFControlFamily, SynthesizersGetTheManagersCalibrationButNotTheTrackingGenerator) {
  // Revision 6 has all four synthesizers of the loop. With revision 9 the PLL and the clock
  // synthesizer would be null.
  BuildBexel(6);
  rf.InitializeComponents();
  for (iLO* lo : {rf.GetLO1(), rf.GetLO2(), rf.GetLO1Pll(), rf.GetLO1ClockSynth()}) {
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->CalibrationContext(), &calibration);
  }
  // The tracking generator's LO has the same class as LO1 here, so the difference comes from how
  // it is set up and not from the chip.
  EXPECT_EQ(rf.GetTGLO()->CalibrationContext(), nullptr);
}

// Reads the values back from the chip objects and from rf, not from the packets: this checks the
// state the driver keeps after the initialisation.
TEST_F(RFControlFamily, ComponentsLeaveTheGainsAttenuatorsAndTriggerAtTheirDefaults) {
  BuildBexel(9);
  rf.InitializeComponents();
  EXPECT_DOUBLE_EQ(rf.GetIFGain()->GetGain(), 17.0);
  EXPECT_DOUBLE_EQ(rf.GetIFAttenuator()->GetAttenuation(), 17.0);
  EXPECT_DOUBLE_EQ(rf.GetRFAttenuator()->GetAttenuation(), 0.0);
  EXPECT_DOUBLE_EQ(rf.GetRFAttenuator2()->GetAttenuation(), 0.0);
  EXPECT_DOUBLE_EQ(rf.GetStepAttenuator()->GetAttenuation(), 0.0);
  EXPECT_EQ(rf.GetTriggerTransition(), 1u);
  EXPECT_EQ(rf.GetTriggerMode(), 0u);
  EXPECT_FALSE(rf.TransactionOpen());
}

}  // namespace
}  // namespace VYX_API::test
