// Chip interfaces handed out by RF control: slot order (shared with the device
// libraries) and the bodies of the interfaces themselves.

#include <gtest/gtest.h>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iCGen.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iGPS.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/hardware/iVoltSense.h"
#include "api/tests/support/SlotTable.h"

namespace VYX_API {
namespace {

using VYX_API::test::VtableSlot;

// Each case holds the expected slot, a label and the slot that VtableSlot got from a member
// pointer. A failure is reported at the check inside this helper, not at the calling test's row,
// so the label is what tells which method moved. A new row needs a label that is unique within its
// list.
void ExpectSlotList(std::initializer_list<VYX_API::test::SlotCase> cases) {
  // A non-fatal check, so one run reports every moved method. Inserting a virtual method shifts
  // all those after it, and seeing the whole run of mismatches points to the place where the shift
  // began.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.slot) << c.name;
}

// Seven interfaces share one list, so the labels carry the class name and the numbering starts
// again at 1 for each class. The numbers are a binary contract: a device library calls by
// position, so a method added in the middle of a class would make an already built library call
// its neighbour.
TEST(ChipInterfaces, SmallChipSlots) {
  // An overloaded name has no single address, so SetValue and SetAttenuation need a cast to the
  // exact signature to pick one. In both classes the longer overload comes first:
  // iDAC::SetValue(code, mode) is slot 2 and SetValue(code) is slot 3.
  ExpectSlotList({
      {1, "iADC::Initialize", VtableSlot(&iADC::Initialize)},
      {2, "iADC::WriteRegister", VtableSlot(&iADC::WriteRegister)},
      {3, "iADC::ReadRegister", VtableSlot(&iADC::ReadRegister)},
      {4, "iADC::ReadVoltage", VtableSlot(&iADC::ReadVoltage)},
      {5, "iADC::SetTestPattern", VtableSlot(&iADC::SetTestPattern)},
      {6, "iADC::SetOutputMode", VtableSlot(&iADC::SetOutputMode)},
      {1, "iDAC::Initialize", VtableSlot(&iDAC::Initialize)},
      {2, "iDAC::SetValue(code, mode)", VtableSlot(static_cast<void (iDAC::*)(unsigned, unsigned)>(&iDAC::SetValue))},
      {3, "iDAC::SetValue(code)", VtableSlot(static_cast<void (iDAC::*)(unsigned)>(&iDAC::SetValue))},
      {4, "iDAC::GetValue", VtableSlot(&iDAC::GetValue)},
      {1, "iAttenuator::Initialize", VtableSlot(&iAttenuator::Initialize)},
      {2, "iAttenuator::SetAttenuation(dB, extra)",
       VtableSlot(static_cast<void (iAttenuator::*)(double, std::uint8_t)>(&iAttenuator::SetAttenuation))},
      {3, "iAttenuator::SetAttenuation(dB)",
       VtableSlot(static_cast<void (iAttenuator::*)(double)>(&iAttenuator::SetAttenuation))},
      {4, "iAttenuator::ReadAttenuation", VtableSlot(&iAttenuator::ReadAttenuation)},
      {5, "iAttenuator::GetAttenuation", VtableSlot(&iAttenuator::GetAttenuation)},
      {1, "iGain::Initialize", VtableSlot(&iGain::Initialize)},
      {2, "iGain::SetGain", VtableSlot(&iGain::SetGain)},
      {3, "iGain::GetGain", VtableSlot(&iGain::GetGain)},
      {4, "iGain::ComputeGain", VtableSlot(&iGain::ComputeGain)},
      {5, "iGain::GetHighGainMode", VtableSlot(&iGain::GetHighGainMode)},
      {6, "iGain::IsHighGainModeFor", VtableSlot(&iGain::IsHighGainModeFor)},
      {1, "iCGen::Initialize", VtableSlot(&iCGen::Initialize)},
      {2, "iCGen::SetExternalReference", VtableSlot(&iCGen::SetExternalReference)},
      {3, "iCGen::EnableExternalReference", VtableSlot(&iCGen::EnableExternalReference)},
      {4, "iCGen::GetExternalReferenceFreq", VtableSlot(&iCGen::GetExternalReferenceFreq)},
      {5, "iCGen::DisableExternalReference", VtableSlot(&iCGen::DisableExternalReference)},
      {6, "iCGen::WriteLatch", VtableSlot(&iCGen::WriteLatch)},
      {7, "iCGen::ReadLatch", VtableSlot(&iCGen::ReadLatch)},
      {8, "iCGen::IsExternalReferenceEnabled", VtableSlot(&iCGen::IsExternalReferenceEnabled)},
      {1, "iTempSense::Initialize", VtableSlot(&iTempSense::Initialize)},
      {2, "iTempSense::ReadTemperature", VtableSlot(&iTempSense::ReadTemperature)},
      {3, "iTempSense::ReadChannelTemperature", VtableSlot(&iTempSense::ReadChannelTemperature)},
      {1, "iVoltSense::ReadVoltage", VtableSlot(&iVoltSense::ReadVoltage)},
  });
}

// One class alone, so the labels are bare method names. Getter and setter order is not uniform:
// GetEnable (2) precedes SetEnable (3), but SetSatSystem (9) precedes GetSatSystem (10). Tidying
// the declarations into one pattern would break the slots.
TEST(ChipInterfaces, GnssSlots) {
  ExpectSlotList({
      {1, "Initialize", VtableSlot(&iGPS::Initialize)},
      {2, "GetEnable", VtableSlot(&iGPS::GetEnable)},
      {3, "SetEnable", VtableSlot(&iGPS::SetEnable)},
      {4, "GetAntennaPower", VtableSlot(&iGPS::GetAntennaPower)},
      {5, "SetAntennaPower", VtableSlot(&iGPS::SetAntennaPower)},
      {6, "SendControlMessage", VtableSlot(&iGPS::SendControlMessage)},
      {7, "RetrieveDataMessage", VtableSlot(&iGPS::RetrieveDataMessage)},
      {8, "ResetIO", VtableSlot(&iGPS::ResetIO)},
      {9, "SetSatSystem", VtableSlot(&iGPS::SetSatSystem)},
      {10, "GetSatSystem", VtableSlot(&iGPS::GetSatSystem)},
      {11, "SetEnableOutputNavMessages", VtableSlot(&iGPS::SetEnableOutputNavMessages)},
      {12, "GetEnableOutputNavMessages", VtableSlot(&iGPS::GetEnableOutputNavMessages)},
      {13, "SetEnableAllNavMessagesInDataStream", VtableSlot(&iGPS::SetEnableAllNavMessagesInDataStream)},
      {14, "GetEnableAllNavMessagesInDataStream", VtableSlot(&iGPS::GetEnableAllNavMessagesInDataStream)},
      {15, "QueryRxFirmwareVersion", VtableSlot(&iGPS::QueryRxFirmwareVersion)},
      {16, "SetSyncPPSNMEA", VtableSlot(&iGPS::SetSyncPPSNMEA)},
  });
}

// SetLOFreq has four overloads, and the aliases F4 to F1 select them by number of parameters. They
// are not contiguous: slots 2 and 3, then 5 and 6, with ReservedSlot4 holding the place between
// them.
TEST(ChipInterfaces, SynthesizerSlots) {
  using F4 = void (iLO::*)(double, double, bool, double);
  using F3 = void (iLO::*)(double, double, bool);
  using F2 = void (iLO::*)(double, bool);
  using F1 = void (iLO::*)(double);
  // ReservedSlot4 has to stay even if nothing calls it. Without it SetLOFreq(f, all) would drop
  // from 5 to 4, and each later method would move down by one too, as far as IsEnabled from 50 to
  // 49.
  ExpectSlotList({
      {1, "Initialize", VtableSlot(&iLO::Initialize)},
      {2, "SetLOFreq(f, cf, all, ref)", VtableSlot(static_cast<F4>(&iLO::SetLOFreq))},
      {3, "SetLOFreq(f, cf, all)", VtableSlot(static_cast<F3>(&iLO::SetLOFreq))},
      {4, "ReservedSlot4", VtableSlot(&iLO::ReservedSlot4)},
      {5, "SetLOFreq(f, all)", VtableSlot(static_cast<F2>(&iLO::SetLOFreq))},
      {6, "SetLOFreq(f)", VtableSlot(static_cast<F1>(&iLO::SetLOFreq))},
      {7, "RetuneFromScratchPad", VtableSlot(&iLO::RetuneFromScratchPad)},
      {8, "SetToLowFreq", VtableSlot(&iLO::SetToLowFreq)},
      {9, "SetToHighFreq", VtableSlot(&iLO::SetToHighFreq)},
      {10, "GetLOFreq", VtableSlot(&iLO::GetLOFreq)},
      {11, "GetRefFrequency", VtableSlot(&iLO::GetRefFrequency)},
      {12, "SetRefFrequency", VtableSlot(&iLO::SetRefFrequency)},
      {13, "SetChargePumpThreeState", VtableSlot(&iLO::SetChargePumpThreeState)},
      {14, "SetFreqOffsetDisable", VtableSlot(&iLO::SetFreqOffsetDisable)},
      {15, "GetFreqOffsetDisable", VtableSlot(&iLO::GetFreqOffsetDisable)},
      {16, "SetOutputMute", VtableSlot(&iLO::SetOutputMute)},
      {17, "SetLoRfOutput", VtableSlot(&iLO::SetLoRfOutput)},
      {18, "GetLoRfOutput", VtableSlot(&iLO::GetLoRfOutput)},
      {19, "SetOutputPower", VtableSlot(&iLO::SetOutputPower)},
      {20, "GetOutputPower", VtableSlot(&iLO::GetOutputPower)},
      {21, "GetFrequencyTable", VtableSlot(&iLO::GetFrequencyTable)},
      {22, "GetPfdTable", VtableSlot(&iLO::GetPfdTable)},
      {23, "ReadbackVcoSettings", VtableSlot(&iLO::ReadbackVcoSettings)},
      {24, "CacheVcoSettings", VtableSlot(&iLO::CacheVcoSettings)},
      {25, "GetVcoSettings", VtableSlot(&iLO::GetVcoSettings)},
      {26, "RemoveVcoCacheEntry", VtableSlot(&iLO::RemoveVcoCacheEntry)},
      {27, "IsVcoCached", VtableSlot(&iLO::IsVcoCached)},
      {28, "ClearVcoTable", VtableSlot(&iLO::ClearVcoTable)},
      {29, "GetLockWaitTime", VtableSlot(&iLO::GetLockWaitTime)},
      {30, "ApplyRegisterOverrideFile", VtableSlot(&iLO::ApplyRegisterOverrideFile)},
      {31, "SetupFalseLockTest", VtableSlot(&iLO::SetupFalseLockTest)},
      {32, "EndFalseLockTest", VtableSlot(&iLO::EndFalseLockTest)},
      {33, "LoadVcoTable", VtableSlot(&iLO::LoadVcoTable)},
      {34, "GetPfdFreq", VtableSlot(&iLO::GetPfdFreq)},
      {35, "GetIntegerBoundaryOffset", VtableSlot(&iLO::GetIntegerBoundaryOffset)},
      {36, "SetRegister", VtableSlot(&iLO::SetRegister)},
      {37, "WriteRegisterWord", VtableSlot(&iLO::WriteRegisterWord)},
      {38, "ReadRegister", VtableSlot(&iLO::ReadRegister)},
      {39, "GetLastRegisterWord", VtableSlot(&iLO::GetLastRegisterWord)},
      {40, "WriteAllRegisters", VtableSlot(&iLO::WriteAllRegisters)},
      {41, "WriteRegister", VtableSlot(&iLO::WriteRegister)},
      {42, "BulkWriteRegister", VtableSlot(&iLO::BulkWriteRegister)},
      {43, "CommitBulkWrite", VtableSlot(&iLO::CommitBulkWrite)},
      {44, "SetShadowRegister", VtableSlot(&iLO::SetShadowRegister)},
      {45, "ReadShadowRegister", VtableSlot(&iLO::ReadShadowRegister)},
      {46, "ReadRegisters", VtableSlot(&iLO::ReadRegisters)},
      {47, "SetField", VtableSlot(&iLO::SetField)},
      {48, "GetField", VtableSlot(&iLO::GetField)},
      {49, "SetEnabled", VtableSlot(&iLO::SetEnabled)},
      {50, "IsEnabled", VtableSlot(&iLO::IsEnabled)},
  });
}

// The interfaces are concrete classes whose own bodies do nothing, so they can be created directly
// here. Where a class has a setter and a getter, the setter is called first with a non-zero value;
// a zero from the getter then shows that the base stored nothing, not merely that it started at
// zero.
TEST(ChipInterfaces, BodiesAnswerZeroOrFalse) {
  iADC adc;
  EXPECT_EQ(adc.ReadRegister(3), 0);
  EXPECT_EQ(adc.ReadVoltage(2), 0.0);
  EXPECT_FALSE(adc.SetTestPattern(1));
  iDAC dac;
  // The code 100 is dropped: GetValue still answers 0 afterwards.
  dac.SetValue(100u, 0u);
  EXPECT_EQ(dac.GetValue(), 0u);
  iAttenuator att;
  att.SetAttenuation(10.0);
  EXPECT_EQ(att.GetAttenuation(), 0.0);
  EXPECT_EQ(att.ReadAttenuation(1), 0.0);
  iGain gain;
  gain.SetGain(5.0);
  EXPECT_EQ(gain.GetGain(), 0.0);
  // ComputeGain is given 5.0 and must answer 0.0, so a body that echoed the requested gain would
  // fail here.
  EXPECT_EQ(gain.ComputeGain(5.0), 0.0);
  EXPECT_FALSE(gain.GetHighGainMode());
  EXPECT_FALSE(gain.IsHighGainModeFor(5.0));
  iCGen cgen;
  // Both arguments differ from the idle answers, so keeping either one would show: the frequency
  // must still read 0.0 and the enabled flag false.
  cgen.SetExternalReference(true, 10e6);
  EXPECT_EQ(cgen.GetExternalReferenceFreq(), 0.0);
  EXPECT_EQ(cgen.ReadLatch(0x12u), 0u);
  EXPECT_FALSE(cgen.IsExternalReferenceEnabled());
  iTempSense temp;
  // Seeded with a non-zero value so that a body which cleared the output before returning false
  // would be caught. 12.5 is exact in binary, which makes the plain equality below valid.
  double degC = 12.5;
  EXPECT_EQ(temp.ReadTemperature(), 0.0);
  EXPECT_FALSE(temp.ReadChannelTemperature(1, &degC));
  EXPECT_EQ(degC, 12.5);
  iVoltSense volt;
  EXPECT_EQ(volt.ReadVoltage(1), 0.0);
}

// The GNSS bodies report failure through their return value and leave the checked output arguments
// as the caller set them. Callers must therefore test the result before using an output, since it
// may still hold their own earlier value.
TEST(ChipInterfaces, GnssBodiesAnswerFalseAndNullText) {
  iGPS gps;
  // The seeds differ from zero and from empty text, so a write by a base body would be visible.
  char buffer[8] = "keep";
  std::int32_t sel = 7;
  bool on = true;
  EXPECT_FALSE(gps.GetEnable());
  EXPECT_FALSE(gps.GetAntennaPower());
  EXPECT_FALSE(gps.SendControlMessage("$PMTK000*32", 1000));
  // Null stands for no message. The buffer is not terminated or emptied in that case, so it still
  // reads "keep" and cannot be used to tell whether a message came.
  EXPECT_EQ(gps.RetrieveDataMessage(buffer, sizeof buffer, 1000), nullptr);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_FALSE(gps.SetSatSystem(1));
  EXPECT_FALSE(gps.GetSatSystem(&sel));
  EXPECT_EQ(sel, 7);
  EXPECT_FALSE(gps.SetEnableOutputNavMessages(1u));
  EXPECT_FALSE(gps.GetEnableOutputNavMessages(&sel));
  EXPECT_FALSE(gps.SetEnableAllNavMessagesInDataStream(true));
  EXPECT_FALSE(gps.GetEnableAllNavMessagesInDataStream(&on));
  EXPECT_FALSE(gps.QueryRxFirmwareVersion());
  EXPECT_FALSE(gps.SetSyncPPSNMEA(true));
}

// Gives the test a view of the calibration pointer held by the base. It overrides nothing, so
// every call made on it below runs the body of iLO itself.
class ProbeLO : public iLO {
 public:
  CalibrationBase* Calibration() const { return m_calibration; }
};

// Unlike the smaller chip interfaces, this base has state: a calibration pointer, null until
// Initialize stores one, and a reference frequency that reads 112 MHz from construction.
TEST(ChipInterfaces, SynthesizerBaseKeepsCalibrationAndReference) {
  ProbeLO lo;
  EXPECT_EQ(lo.Calibration(), nullptr);
  EXPECT_EQ(lo.GetRefFrequency(), 112000000.0);
  lo.SetRefFrequency(100e6);  // the base keeps its own reference
  EXPECT_EQ(lo.GetRefFrequency(), 112000000.0);
  // Only the identity of this pointer matters: it is a non-null address to compare with, taken
  // from the object at hand so that no real calibration has to be built. The test depends on
  // Initialize storing the pointer without following it.
  auto* fakeCal = reinterpret_cast<CalibrationBase*>(&lo);
  lo.Initialize(fakeCal);
  EXPECT_EQ(lo.Calibration(), fakeCal);
  // The sum below checks all three outputs at once: 9 + 9 + 9 = 27 if none is written, while a
  // body that zeroed one of them would give 18. The bytes are promoted to int before adding, so
  // the sum cannot wrap.
  std::uint8_t core = 9, band = 9, bias = 9;
  lo.GetVcoSettings(&core, &band, &bias);
  EXPECT_EQ(core + band + bias, 27);
  EXPECT_EQ(lo.GetLOFreq(), 0.0);
  EXPECT_EQ(lo.GetLoRfOutput(), LoRfOutput_0);
  EXPECT_EQ(lo.GetLockWaitTime(), 0);
  EXPECT_FALSE(lo.IsVcoCached(5e9));
  EXPECT_FALSE(lo.SetupFalseLockTest());
  EXPECT_FALSE(lo.SetFreqOffsetDisable(true));
  EXPECT_FALSE(lo.GetFreqOffsetDisable());
  // Null tables with a zero size are accepted, and the answer is 0 entries.
  EXPECT_EQ(lo.GetFrequencyTable(nullptr, 0), 0);
  EXPECT_EQ(lo.GetPfdTable(nullptr, nullptr, 0), 0);
  EXPECT_EQ(lo.WriteRegister(3), 0u);
  EXPECT_EQ(lo.ReadShadowRegister(3), 0u);
  EXPECT_FALSE(lo.ReadRegisters(nullptr, nullptr, 0));
  EXPECT_EQ(lo.GetField(1, 2, 3), 0u);
  EXPECT_EQ(lo.GetPfdFreq(), 0.0);
  EXPECT_EQ(lo.GetIntegerBoundaryOffset(), 0.0);
  EXPECT_EQ(lo.GetOutputPower(), 0.0);
}

// A mask is width ones shifted up by lsb. The last two cases pin the edges, where the results
// match shift counts taken modulo 32. The third member is 0 throughout, so nothing here depends on
// it.
TEST(FieldDescriptor, MaskFollowsLsbAndWidth) {
  struct Case {
    FieldDescriptor d;
    std::uint32_t mask;
  };
  // Width 2 at lsb 8 gives binary 11 shifted by 8, which is 0x300, and width 0 gives an empty
  // mask. Lsb 33 acts as 33 - 32 = 1, hence 0x2. Width 32 acts as 0, so the mask is (1 << 0) - 1 =
  // 0 and not all ones; 31 is the widest field here with a non-empty mask.
  const Case cases[] = {
      {{6, 1, 0}, 0x40u},   {{8, 2, 0}, 0x300u}, {{0, 16, 0}, 0xFFFFu}, {{3, 0, 0}, 0u},
      {{0, 31, 0}, 0x7FFFFFFFu}, {{33, 1, 0}, 0x2u}, {{0, 32, 0}, 0u},
  };
  // The message prints lsb and width, for example "33/1", which identifies the case because no two
  // rows share that pair.
  for (const auto& c : cases) EXPECT_EQ(c.d.Mask(), c.mask) << c.d.lsb << "/" << c.d.width;
}

}  // namespace
}  // namespace VYX_API
