// The device-family interfaces are reached by position in their tables of
// virtual functions from the interface library and both device libraries:
// every operation must sit in its slot (and keep its exact signature, which
// the casts below pin as well).

#include <gtest/gtest.h>

#include <span>

#include "api/tests/support/VtableSlot.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/common/DiagnosticsBase.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cDefinitions.h"
#include "devices/common/cHW.h"

namespace {

using namespace VYX_API;
using VYX_API::test::VtableSlot;

// One row of a slot table: the position an operation is expected to hold, its name for messages,
// and the position measured from the class. The rows below are filled by position in braces, so
// the order of these three members is part of how the tables are written; moving a member means
// rewriting the rows. A row carries both the expectation and the measurement, which lets
// ExpectSlots work on the rows alone, without knowing which class they came from.
struct SlotCase {
  // Expected position, typed by hand. Numbering starts at 1 because position 0 belongs to the
  // destructor, which has no row of its own. The value is used twice in ExpectSlots: once against
  // the row's place in the array, to show that the table itself is well numbered, and once against
  // the measured position, to show that the class agrees with the table.
  int slot;
  // Text for failure messages only; it takes no part in a comparison, so a misspelled name would
  // not make a test fail but would send the reader to the wrong operation. The rows pass string
  // literals, which live for the whole run, so holding a bare pointer is enough. Overloads share a
  // name, as the two SetLO1Freq rows of cHW do, and are then told apart by the slot numbers
  // printed with the failure.
  const char* name;
  // Position found by VtableSlot from the pointer to the member function, worked out while the
  // table is being initialised. Brace initialisation refuses a narrowing conversion, so this type
  // has to be able to hold whatever VtableSlot returns. It is signed like slot, so the comparison
  // between the two mixes no signed and unsigned values; the int is simply widened first.
  std::ptrdiff_t actual;
};

// slotCount includes the destructor at slot 0.
void ExpectSlots(std::span<const SlotCase> cases, int slotCount) {
  // A table passes only with one row per operation, which is one less than slotCount since the
  // destructor has no row: 95 rows for 96 slots in cHW. The fatal form returns from this function
  // at once, so a table with a missing or extra row gives one clear failure instead of a run of
  // numbering errors after the gap. ASSERT_EQ needs a function returning void, which ExpectSlots
  // must therefore remain. The cast to int avoids comparing an unsigned size with a signed count.
  ASSERT_EQ(static_cast<int>(cases.size()), slotCount - 1);
  // Index i stands for slot i + 1, so the walk covers slots 1 to slotCount - 1. It is reached only
  // when the row count has been confirmed. Both checks inside are the non-fatal kind, so the loop
  // goes on after a failure and one run shows the whole extent of a shift: where it starts and how
  // many operations it moved.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Checks the table against itself: the row at index 0 must say 1, the row at index 1 must say
    // 2, and so on. Together with the row count this proves that the slots from 1 to slotCount - 1
    // each appear exactly once, with no gap or duplicate. For example, if rows 6 and 7 changed
    // places, index 5 would hold 7 where 6 is wanted and index 6 would hold 6 where 7 is wanted,
    // giving two "table order at" failures.
    EXPECT_EQ(cases[i].slot, static_cast<int>(i) + 1) << "table order at " << cases[i].name;
    // Checks the class against the table. The comparison uses the row's own number rather than i +
    // 1, so a failure here without the "table order" message means the virtual function has moved
    // in the class, while both together point first to the numbering of the row. A single
    // operation inserted ahead of others shows up as an unbroken run of failures in which the
    // measured slot is one higher than the expected one; the first of them marks the place of
    // insertion.
    EXPECT_EQ(cases[i].actual, cases[i].slot) << cases[i].name;
  }
}

// Pins the table of cHW, whose 95 operations take slots 1 to 95. The test only takes addresses of
// member functions and creates no cHW itself, so what it verifies is the declaration order and
// signatures, not what the operations do. GoogleTest joins the suite and test names into the name
// of a generated class, which is why a test can carry the same name as the class it examines. A
// filter of DeviceInterfaceSlots.cHW runs it alone.
TEST(DeviceInterfaceSlots, cHW) {
  // The cast on each row does two jobs. It selects an overload: the bare address of SetLO1Freq is
  // ambiguous, and the parameter lists (double) and (double, double, bool) choose the functions
  // for slots 6 and 7. It also stops the build if a return type, a parameter or a const qualifier
  // changes. Order is beyond it: the four path delay getters at 79 to 82 share one signature, and
  // if two of them changed places the casts would still compile and only the slot comparison would
  // notice.
  const SlotCase cases[] = {
      {1, "Initialize", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::Initialize))},
      {2, "LoadCalibrationOverrides", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::LoadCalibrationOverrides))},
      {3, "SetCalibrationConstants", VtableSlot(static_cast<void (cHW::*)(CalibrationBaseConstants*)>(&cHW::SetCalibrationConstants))},
      {4, "GetInstrumentLimits", VtableSlot(static_cast<void (cHW::*)(InstrumentLimits*)>(&cHW::GetInstrumentLimits))},
      {5, "SetCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, bool, double)>(&cHW::SetCenterFreq))},
      {6, "SetLO1Freq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetLO1Freq))},
      {7, "SetLO1Freq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, double, bool)>(&cHW::SetLO1Freq))},
      {8, "CheckLo1LockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo1LockStatus))},
      {9, "CheckLo2LockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo2LockStatus))},
      {10, "CheckLo1ClockLockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckLo1ClockLockStatus))},
      {11, "SetReferenceLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetReferenceLevel))},
      {12, "GetCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetCenterFreq))},
      {13, "GetTunedCenterFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTunedCenterFreq))},
      {14, "GetTuningConstant", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTuningConstant))},
      {15, "GetTuningOffset", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTuningOffset))},
      {16, "GetReferenceFrequencyOverride", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetReferenceFrequencyOverride))},
      {17, "SetReferenceFrequencyOverride", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetReferenceFrequencyOverride))},
      {18, "GetDigitalIFFreq", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetDigitalIFFreq))},
      {19, "GetLFPathCrossoverFreq", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetLFPathCrossoverFreq))},
      {20, "GetLFPathSelected", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetLFPathSelected))},
      {21, "GetFreqGridTable", VtableSlot(static_cast<void (cHW::*)(std::int32_t*, FreqGridRecord**)>(&cHW::GetFreqGridTable))},
      {22, "GetBandTable", VtableSlot(static_cast<void (cHW::*)(std::int32_t*, BandRecord**)>(&cHW::GetBandTable))},
      {23, "SetFreqGridTable", VtableSlot(static_cast<void (cHW::*)(const FreqGridRecord*, std::int32_t)>(&cHW::SetFreqGridTable))},
      {24, "SetBandTable", VtableSlot(static_cast<void (cHW::*)(const BandRecord*, std::int32_t)>(&cHW::SetBandTable))},
      {25, "GetCenterFreqSettings", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, FreqSettings*)>(&cHW::GetCenterFreqSettings))},
      {26, "SetSignalPathMode", VtableSlot(static_cast<void (cHW::*)(std::int32_t)>(&cHW::SetSignalPathMode))},
      {27, "GetSignalPathMode", VtableSlot(static_cast<std::int32_t (cHW::*)()>(&cHW::GetSignalPathMode))},
      {28, "SetFrameDescriptor", VtableSlot(static_cast<void (cHW::*)(std::uint16_t)>(&cHW::SetFrameDescriptor))},
      {29, "IsRFPathDeselected", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::IsRFPathDeselected))},
      {30, "SetLoRfOutput", VtableSlot(static_cast<void (cHW::*)(std::uint8_t)>(&cHW::SetLoRfOutput))},
      {31, "GetLoRfOutput", VtableSlot(static_cast<std::uint8_t (cHW::*)()>(&cHW::GetLoRfOutput))},
      {32, "InitVNAFreqTable", VtableSlot(static_cast<ReturnStatus (cHW::*)()>(&cHW::InitVNAFreqTable))},
      {33, "IsHighBandIndex", VtableSlot(static_cast<bool (cHW::*)(std::int32_t)>(&cHW::IsHighBandIndex))},
      {34, "SetSweepTuningMode", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetSweepTuningMode))},
      {35, "GetSweepTuningMode", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetSweepTuningMode))},
      {36, "GetPreampEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetPreampEnable))},
      {37, "SetPreampEnable", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetPreampEnable))},
      {38, "GetNarrowFilterSelect", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetNarrowFilterSelect))},
      {39, "SetNarrowFilterSelect", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetNarrowFilterSelect))},
      {40, "GetAttenuatorStepSize", VtableSlot(static_cast<float (cHW::*)()>(&cHW::GetAttenuatorStepSize))},
      {41, "GetRFAttenuator", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetRFAttenuator))},
      {42, "GetRFAttenuatorSetting", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetRFAttenuatorSetting))},
      {43, "SetRFAttenuator", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetRFAttenuator))},
      {44, "GetAutoAttenuationMode", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetAutoAttenuationMode))},
      {45, "SetAutoAttenuationMode", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetAutoAttenuationMode))},
      {46, "GetSignalPathOptimizationMode", VtableSlot(static_cast<std::int32_t (cHW::*)()>(&cHW::GetSignalPathOptimizationMode))},
      {47, "SetSignalPathOptimizationMode", VtableSlot(static_cast<void (cHW::*)(std::int32_t)>(&cHW::SetSignalPathOptimizationMode))},
      {48, "SetTgEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool)>(&cHW::SetTgEnable))},
      {49, "GetTgEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgEnable))},
      {50, "GetTgSettings", VtableSlot(static_cast<const TgSettings* (cHW::*)()>(&cHW::GetTgSettings))},
      {51, "SetTgOutputLevelInternal", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgOutputLevelInternal))},
      {52, "SetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgOutputLevel))},
      {53, "GetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgOutputLevel))},
      {54, "SetTgFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgFreq))},
      {55, "GetTgFreq", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgFreq))},
      {56, "GetTgFreqResolution", VtableSlot(static_cast<double (cHW::*)()>(&cHW::GetTgFreqResolution))},
      {57, "SetTgFreqResolution", VtableSlot(static_cast<void (cHW::*)(double)>(&cHW::SetTgFreqResolution))},
      {58, "CheckTgLockStatus", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*, std::int32_t)>(&cHW::CheckTgLockStatus))},
      {59, "GetTgAttenuator", VtableSlot(static_cast<ReturnStatus (cHW::*)(double*)>(&cHW::GetTgAttenuator))},
      {60, "SetTgAttenuator", VtableSlot(static_cast<ReturnStatus (cHW::*)(double)>(&cHW::SetTgAttenuator))},
      {61, "GetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool*)>(&cHW::GetTgBridgeEnable))},
      {62, "SetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (cHW::*)(bool)>(&cHW::SetTgBridgeEnable))},
      {63, "SetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath)>(&cHW::SetTgBridgeSelect))},
      {64, "GetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath*)>(&cHW::GetTgBridgeSelect))},
      {65, "SetTgLevelCorrectionEnable", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetTgLevelCorrectionEnable))},
      {66, "GetTgLevelCorrectionEnable", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgLevelCorrectionEnable))},
      {67, "GetRFControl", VtableSlot(static_cast<RFControlBase* (cHW::*)()>(&cHW::GetRFControl))},
      {68, "GetHWSettings", VtableSlot(static_cast<const FreqSettings* (cHW::*)()>(&cHW::GetHWSettings))},
      {69, "GetBandIndex", VtableSlot(static_cast<std::int32_t (cHW::*)(double)>(&cHW::GetBandIndex))},
      {70, "GetBandRange", VtableSlot(static_cast<void (cHW::*)(double, double*, double*)>(&cHW::GetBandRange))},
      {71, "GetGainSettings", VtableSlot(static_cast<const GainSettings* (cHW::*)()>(&cHW::GetGainSettings))},
      {72, "GetLevelConstants", VtableSlot(static_cast<LevelConstants* (cHW::*)(LevelConstants*)>(&cHW::GetLevelConstants))},
      {73, "GetHardwareInfo", VtableSlot(static_cast<const HardwareInfo* (cHW::*)()>(&cHW::GetHardwareInfo))},
      {74, "Is3GHzBoard", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::Is3GHzBoard))},
      {75, "GetTgInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetTgInstalled))},
      {76, "GetMFCInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetMFCInstalled))},
      {77, "IsMFC18GHzModule", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::IsMFC18GHzModule))},
      {78, "GetGNSSInstalled", VtableSlot(static_cast<bool (cHW::*)()>(&cHW::GetGNSSInstalled))},
      {79, "GetPathDelay", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelay))},
      {80, "GetPathDelayWithOffset", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelayWithOffset))},
      {81, "GetPathDelayCorrected", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetPathDelayCorrected))},
      {82, "GetTriggerPathDelay", VtableSlot(static_cast<double (cHW::*)(const FreqSettings*)>(&cHW::GetTriggerPathDelay))},
      {83, "SelectSpurFixBandPlan", VtableSlot(static_cast<void (cHW::*)()>(&cHW::SelectSpurFixBandPlan))},
      {84, "SelectDefaultBandPlan", VtableSlot(static_cast<void (cHW::*)()>(&cHW::SelectDefaultBandPlan))},
      {85, "GetVNAFreqBandRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(DSPL::MatReal64&, DSPL::VecReal64&)>(&cHW::GetVNAFreqBandRange))},
      {86, "ValidateVNAFreqBandRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(DSPL::MatReal64&)>(&cHW::ValidateVNAFreqBandRange))},
      {87, "GetVNABandIndex", VtableSlot(static_cast<std::int32_t (cHW::*)(double)>(&cHW::GetVNABandIndex))},
      {88, "SetForceSettingsUpdate", VtableSlot(static_cast<void (cHW::*)(bool)>(&cHW::SetForceSettingsUpdate))},
      {89, "SetTgSweepPoint", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, TgBridgePath)>(&cHW::SetTgSweepPoint))},
      {90, "SetTgBridgeSequence", VtableSlot(static_cast<ReturnStatus (cHW::*)(TgBridgePath)>(&cHW::SetTgBridgeSequence))},
      {91, "GetTgLevelLimits", VtableSlot(static_cast<ReturnStatus (cHW::*)(std::int32_t, TgLevelLimits*)>(&cHW::GetTgLevelLimits))},
      {92, "GetVNAIFBandwidth", VtableSlot(static_cast<bool (cHW::*)(double, double*)>(&cHW::GetVNAIFBandwidth))},
      {93, "GetVNAFreqList", VtableSlot(static_cast<ReturnStatus (cHW::*)(std::int32_t, double*, DSPL::VecReal64&)>(&cHW::GetVNAFreqList))},
      {94, "GetVNABandEdgesInRange", VtableSlot(static_cast<ReturnStatus (cHW::*)(double, double, DSPL::VecReal64&)>(&cHW::GetVNABandEdgesInRange))},
      {95, "RoundToTgFreqResolution", VtableSlot(static_cast<double (cHW::*)(double)>(&cHW::RoundToTgFreqResolution))},
  };
  // 96 is the 95 rows above plus the destructor. The array takes its length from its rows, so this
  // separately written figure is what exposes a row left out. If a new virtual function went in
  // ahead of GetCenterFreq at slot 12, that operation and the ones after it would measure one too
  // high, and rows 12 to 95, 84 of them, would fail. Adding at the end leaves the existing slots
  // alone and needs a new row, 97 here, and 97 for cHW in SlotCountsMatchTheClasses.
  ExpectSlots(cases, 96);
}

// Pins RFControlProduct, with 22 operations in slots 1 to 22. Some names, such as SetPreampEnable,
// also occur in cHW, at slot 37 there and 19 here; the class named in the cast and in the address
// keeps the two apart. Slots are counted per class, so a change to one of these tables says
// nothing about the other, and the two tests fail independently.
TEST(DeviceInterfaceSlots, RFControlProduct) {
  // Of these 22 operations, ten take nothing and return bool and seven take a bool and return
  // nothing. A caller that reaches them by number would therefore often find a function of a
  // fitting shape in the wrong slot and get no crash to warn it. The order is not uniform either:
  // from slot 8 to 17 a getter comes before its setter, but SetInputEnable at 20 comes before
  // GetInputEnable at 21. Rearranging the declarations to look regular would break the positions.
  const SlotCase cases[] = {
      {1, "InitializeProduct", VtableSlot(static_cast<void (RFControlProduct::*)()>(&RFControlProduct::InitializeProduct))},
      {2, "SetRFSafeState", VtableSlot(static_cast<void (RFControlProduct::*)()>(&RFControlProduct::SetRFSafeState))},
      {3, "ReadTemp", VtableSlot(static_cast<double (RFControlProduct::*)()>(&RFControlProduct::ReadTemp))},
      {4, "LO1Locked", VtableSlot(static_cast<bool (RFControlProduct::*)(bool, bool)>(&RFControlProduct::LO1Locked))},
      {5, "LO1ClockLocked", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::LO1ClockLocked))},
      {6, "LO2Locked", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::LO2Locked))},
      {7, "LO1VcoLocked", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::LO1VcoLocked))},
      {8, "GetLO2Enable", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetLO2Enable))},
      {9, "SetLO2Enable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetLO2Enable))},
      {10, "GetMEAmpEnable", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetMEAmpEnable))},
      {11, "SetMEAmpEnable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetMEAmpEnable))},
      {12, "GetMEAmpSelect", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetMEAmpSelect))},
      {13, "SetMEAmpSelect", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetMEAmpSelect))},
      {14, "GetLFAmpEnable", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetLFAmpEnable))},
      {15, "SetLFAmpEnable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetLFAmpEnable))},
      {16, "GetNrmSourceEnable", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetNrmSourceEnable))},
      {17, "SetNrmSourceEnable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetNrmSourceEnable))},
      {18, "GetDigitalPathDelaySamples", VtableSlot(static_cast<std::uint32_t (RFControlProduct::*)()>(&RFControlProduct::GetDigitalPathDelaySamples))},
      {19, "SetPreampEnable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetPreampEnable))},
      {20, "SetInputEnable", VtableSlot(static_cast<void (RFControlProduct::*)(bool)>(&RFControlProduct::SetInputEnable))},
      {21, "GetInputEnable", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::GetInputEnable))},
      {22, "ReservedFalse", VtableSlot(static_cast<bool (RFControlProduct::*)()>(&RFControlProduct::ReservedFalse))},
  };
  // 23 is the 22 rows plus the destructor. ReservedFalse sits in the last slot, 22, and has a row
  // like the others, so it counts towards the total. An operation inserted ahead of
  // GetDigitalPathDelaySamples at 18 would push five operations, 18 to 22, one place up, and those
  // five rows would fail while 1 to 17 still passed.
  ExpectSlots(cases, 23);
}

// Pins DataManagerProduct, with eight operations in slots 1 to 8. The casts are written with this
// class even where an operation might be inherited: C++ converts a pointer to a base class member
// into a pointer to a derived class member when the base is unambiguous and not virtual. Slots are
// therefore stated as seen through this class, with operations from a base, if there are such,
// counted from 1 along with its own.
TEST(DeviceInterfaceSlots, DataManagerProduct) {
  // SetLO1Freq here takes the same three parameters as the overload at slot 7 of cHW but returns
  // nothing, whereas the one in cHW returns a ReturnStatus; the casts hold that difference. The
  // form taking a single frequency has a name of its own, SetLO1FreqOnly, rather than being an
  // overload. AllowResetOnError at 2 and GetExternalRefEnable at 7 share one signature, so a
  // caller using the wrong one of these numbers would still make a well-formed call, to the wrong
  // operation.
  const SlotCase cases[] = {
      {1, "GetProductData", VtableSlot(static_cast<void (DataManagerProduct::*)()>(&DataManagerProduct::GetProductData))},
      {2, "AllowResetOnError", VtableSlot(static_cast<ReturnStatus (DataManagerProduct::*)(bool*)>(&DataManagerProduct::AllowResetOnError))},
      {3, "GetLO1Freq", VtableSlot(static_cast<double (DataManagerProduct::*)()>(&DataManagerProduct::GetLO1Freq))},
      {4, "SetLO1Freq", VtableSlot(static_cast<void (DataManagerProduct::*)(double, double, bool)>(&DataManagerProduct::SetLO1Freq))},
      {5, "SetLO1FreqOnly", VtableSlot(static_cast<void (DataManagerProduct::*)(double)>(&DataManagerProduct::SetLO1FreqOnly))},
      {6, "SetExternalRefEnable", VtableSlot(static_cast<ReturnStatus (DataManagerProduct::*)(bool)>(&DataManagerProduct::SetExternalRefEnable))},
      {7, "GetExternalRefEnable", VtableSlot(static_cast<ReturnStatus (DataManagerProduct::*)(bool*)>(&DataManagerProduct::GetExternalRefEnable))},
      {8, "GetLastElapsedExtRefLockTimeMilliseconds", VtableSlot(static_cast<std::int64_t (DataManagerProduct::*)()>(&DataManagerProduct::GetLastElapsedExtRefLockTimeMilliseconds))},
  };
  // 9 is the eight rows plus the destructor. With a row missing, the first check in ExpectSlots
  // would compare 7 with 8 and stop there. With the rows complete but an operation inserted ahead
  // of GetLO1Freq at slot 3, the count would still match and the six rows from 3 to 8 would fail
  // instead, each measuring one too high.
  ExpectSlots(cases, 9);
}

// Pins cDefinitions, whose single operation sits directly after the destructor. Even a table of
// one row is worth holding: a virtual function declared ahead of GetDefaultModelName would take
// slot 1 and move it to 2, and a caller using the number would then reach the newcomer instead.
TEST(DeviceInterfaceSlots, cDefinitions) {
  // The cast fixes the return type as a pointer to const char. Returning a plain char pointer or a
  // std::string instead would stop this file from compiling, and so would making the function
  // const, because a pointer to a const member function is a different type. Adding noexcept would
  // pass unnoticed, since C++ converts a pointer to a noexcept function to one without it.
  const SlotCase cases[] = {
      {1, "GetDefaultModelName", VtableSlot(static_cast<const char* (cDefinitions::*)()>(&cDefinitions::GetDefaultModelName))},
  };
  // 2 is one operation plus the destructor, so the row count must be 1 and the loop runs once,
  // with i at 0: the row says 1, which equals i + 1, and the measured slot must be 1 as well. A
  // second operation would need a row numbered 2 and the figure 3 here.
  ExpectSlots(cases, 2);
}

// Pins CalibrationBaseConstants, with 31 operations. The first 24 take no arguments and return
// pointers to DSPL types; the last seven, from slot 25, have mixed signatures. CalibrationBase
// hands out a pointer to this class at its slot 3 and cHW accepts one at its slot 3, so a shift in
// this table would reach code that obtained the object through either of those classes.
TEST(DeviceInterfaceSlots, CalibrationBaseConstants) {
  // The 24 pointer getters name 23 different return types; only GetLo1VcoConstant at 18 and
  // GetTgVcoConstant at 19 share one. Distinct types give no protection against reordering,
  // because each cast follows the name wherever it is declared. A caller using a stale number
  // would receive a pointer to one type and treat it as another. The attenuator getters run 1 dB,
  // 20 dB, 10 dB at slots 6, 7 and 8; that is the order to keep, although sorting by value would
  // suggest another.
  const SlotCase cases[] = {
      {1, "GetRFPathGainConstant", VtableSlot(static_cast<DSPL::iRFPathGainCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathGainConstant))},
      {2, "GetRFPathIFVGAConstant", VtableSlot(static_cast<DSPL::iRFPathIFVGACalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathIFVGAConstant))},
      {3, "GetRFPathIFAttenConstant", VtableSlot(static_cast<DSPL::iRFPathIFAttenCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathIFAttenConstant))},
      {4, "GetRefOscConstant", VtableSlot(static_cast<DSPL::iRefOscCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRefOscConstant))},
      {5, "GetRFPathRFAttenConstant", VtableSlot(static_cast<DSPL::iRFPathRFAttenCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathRFAttenConstant))},
      {6, "GetRFPathRF1dBAttenConstant", VtableSlot(static_cast<DSPL::iRFPathRF1dBAttenCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathRF1dBAttenConstant))},
      {7, "GetRFPathRF20dBAttenConstant", VtableSlot(static_cast<DSPL::iRFPathRF20dBAttenCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathRF20dBAttenConstant))},
      {8, "GetRFPathRF10dBAttenConstant", VtableSlot(static_cast<DSPL::iRFPathRF10dBAttenCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathRF10dBAttenConstant))},
      {9, "GetIFChanRespConstant", VtableSlot(static_cast<DSPL::iIFChanRespCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetIFChanRespConstant))},
      {10, "GetRFChanRespConstant", VtableSlot(static_cast<DSPL::iRFChanRespCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFChanRespConstant))},
      {11, "GetLFPathGainConstant", VtableSlot(static_cast<DSPL::iLFPathGainCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLFPathGainConstant))},
      {12, "GetRFPathGainNormConstant", VtableSlot(static_cast<DSPL::iRFPathGainNormCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetRFPathGainNormConstant))},
      {13, "GetIFChanRespNormConstant", VtableSlot(static_cast<DSPL::iIFChanRespNormCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetIFChanRespNormConstant))},
      {14, "GetPRBSNormConstant", VtableSlot(static_cast<DSPL::iPRBSNormCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetPRBSNormConstant))},
      {15, "GetHDRNormConstant", VtableSlot(static_cast<DSPL::iHDRNormConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetHDRNormConstant))},
      {16, "GetHighPhaseConstant", VtableSlot(static_cast<DSPL::iHighPhaseCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetHighPhaseConstant))},
      {17, "GetTGFlatnessConstant", VtableSlot(static_cast<DSPL::iTGFlatnessCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetTGFlatnessConstant))},
      {18, "GetLo1VcoConstant", VtableSlot(static_cast<DSPL::iVcoCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLo1VcoConstant))},
      {19, "GetTgVcoConstant", VtableSlot(static_cast<DSPL::iVcoCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetTgVcoConstant))},
      {20, "GetVNAOnePortConstant", VtableSlot(static_cast<DSPL::iVNAOnePortCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetVNAOnePortConstant))},
      {21, "GetLo1OutputPowerConstant", VtableSlot(static_cast<DSPL::iLo1OutputPowerCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLo1OutputPowerConstant))},
      {22, "GetLo1MFCOutputPowerConstant", VtableSlot(static_cast<DSPL::iLo1MFCOutputPowerCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLo1MFCOutputPowerConstant))},
      {23, "GetLo1VcoFreqOverrideConstant", VtableSlot(static_cast<DSPL::iLo1VcoFreqOverrideCalibConstant* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLo1VcoFreqOverrideConstant))},
      {24, "GetLo1MFCVgaDacSetting", VtableSlot(static_cast<DSPL::iLo1MFCVgaDacSetting* (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetLo1MFCVgaDacSetting))},
      {25, "GetCalibConstantFilesErrorString", VtableSlot(static_cast<ReturnStatus (CalibrationBaseConstants::*)(char*, std::int32_t)>(&CalibrationBaseConstants::GetCalibConstantFilesErrorString))},
      {26, "GetCalibConstantFilesVersion", VtableSlot(static_cast<ReturnStatus (CalibrationBaseConstants::*)(char**, char**, std::int32_t*)>(&CalibrationBaseConstants::GetCalibConstantFilesVersion))},
      {27, "GetPathGainNorm", VtableSlot(static_cast<double (CalibrationBaseConstants::*)()>(&CalibrationBaseConstants::GetPathGainNorm))},
      {28, "GetTgFlatnessGain", VtableSlot(static_cast<void (CalibrationBaseConstants::*)(double, double, int*, int*, int*)>(&CalibrationBaseConstants::GetTgFlatnessGain))},
      {29, "SetRFPathHeadroom", VtableSlot(static_cast<void (CalibrationBaseConstants::*)(double)>(&CalibrationBaseConstants::SetRFPathHeadroom))},
      {30, "SetLFPathHeadroom", VtableSlot(static_cast<void (CalibrationBaseConstants::*)(double)>(&CalibrationBaseConstants::SetLFPathHeadroom))},
      {31, "GetPathHeadroom", VtableSlot(static_cast<double (CalibrationBaseConstants::*)(bool)>(&CalibrationBaseConstants::GetPathHeadroom))},
  };
  // 32 is the 31 rows plus the destructor. An operation inserted ahead of GetVNAOnePortConstant at
  // slot 20 would move 20 to 31, so twelve rows would fail and the first failing name would show
  // where to look. A further getter belongs after GetPathHeadroom at 31 if the existing numbers
  // are to stay as they are, even though the other getters returning pointers stand together at
  // the top.
  ExpectSlots(cases, 32);
}

// Pins CalibrationBase, the largest table here, with 213 operations. Many of them come in runs
// that share a name prefix and hold a set of similar steps, and those runs repeat with the same
// signatures for different calibrations. In such a class a slip of a few slots lands on a function
// that accepts the same arguments, so the numbers need checking one by one instead of relying on a
// call to go visibly wrong.
TEST(DeviceInterfaceSlots, CalibrationBase) {
  // The three attenuator runs show the pattern: 1 dB takes slots 83 to 89, 20 dB 90 to 96 and 10
  // dB 97 to 103, with the same seven steps and signatures, so the matching GetCalibData functions
  // are at 87, 94 and 101. Other runs differ: the CalLFPathGain one starting at 74 puts
  // InitCalibData ahead of SetupHw. A void pointer parameter is pinned only as a void pointer;
  // what it must point to is not checked. The std::string passed by value at 165 and 166 makes the
  // layout of that type part of the call.
  const SlotCase cases[] = {
      {1, "LoadNormalizationCache", VtableSlot(static_cast<void (CalibrationBase::*)()>(&CalibrationBase::LoadNormalizationCache))},
      {2, "UpdateCorrectionState", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::uint8_t*)>(&CalibrationBase::UpdateCorrectionState))},
      {3, "GetCalibrationConstants", VtableSlot(static_cast<CalibrationBaseConstants* (CalibrationBase::*)()>(&CalibrationBase::GetCalibrationConstants))},
      {4, "UpdateAllChannelCorrections", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::UpdateAllChannelCorrections))},
      {5, "SetAllChannelCorrectionsExternalGain", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double)>(&CalibrationBase::SetAllChannelCorrectionsExternalGain))},
      {6, "GetChannelCorrection", VtableSlot(static_cast<ChannelCorrectionBase* (CalibrationBase::*)()>(&CalibrationBase::GetChannelCorrection))},
      {7, "SelectChannelCorrection", VtableSlot(static_cast<void (CalibrationBase::*)()>(&CalibrationBase::SelectChannelCorrection))},
      {8, "GetPreampSetting", VtableSlot(static_cast<std::int32_t (CalibrationBase::*)()>(&CalibrationBase::GetPreampSetting))},
      {9, "SetCalibrationSourcePath", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::SetCalibrationSourcePath))},
      {10, "ReservedNoOp1", VtableSlot(static_cast<void (CalibrationBase::*)(bool)>(&CalibrationBase::ReservedNoOp1))},
      {11, "SetLoRfOutputAll", VtableSlot(static_cast<void (CalibrationBase::*)(bool)>(&CalibrationBase::SetLoRfOutputAll))},
      {12, "GetUseSingleCorrection", VtableSlot(static_cast<bool (CalibrationBase::*)()>(&CalibrationBase::GetUseSingleCorrection))},
      {13, "SetUseSingleCorrection", VtableSlot(static_cast<void (CalibrationBase::*)(bool)>(&CalibrationBase::SetUseSingleCorrection))},
      {14, "GetPlaybackCorrectionTable", VtableSlot(static_cast<PlaybackCorrectionTable* (CalibrationBase::*)()>(&CalibrationBase::GetPlaybackCorrectionTable))},
      {15, "GetAdcPeakPowerCorrected", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(float*)>(&CalibrationBase::GetAdcPeakPowerCorrected))},
      {16, "CalGP_GetAdcPeakPower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(float*)>(&CalibrationBase::CalGP_GetAdcPeakPower))},
      {17, "CalGP_GetAdcPowerAndCodes", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(float*, std::int32_t*, std::int32_t*)>(&CalibrationBase::CalGP_GetAdcPowerAndCodes))},
      {18, "CalGP_GetAdcPower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(float*)>(&CalibrationBase::CalGP_GetAdcPower))},
      {19, "SetAdcCaptureLength", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::SetAdcCaptureLength))},
      {20, "SetCalibrationPathMode", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::SetCalibrationPathMode))},
      {21, "SetRFPathGainNorm", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, float)>(&CalibrationBase::SetRFPathGainNorm))},
      {22, "GetRFPathGainNorm", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, float*)>(&CalibrationBase::GetRFPathGainNorm))},
      {23, "Get_CAL_Warmup", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool*)>(&CalibrationBase::Get_CAL_Warmup))},
      {24, "Set_CAL_Warmup", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool)>(&CalibrationBase::Set_CAL_Warmup))},
      {25, "SetTestStationVersion", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(const char*)>(&CalibrationBase::SetTestStationVersion))},
      {26, "RunAlignment", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::RunAlignment))},
      {27, "GetAlignTempLimitUpper", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double*)>(&CalibrationBase::GetAlignTempLimitUpper))},
      {28, "GetAlignTempLimitLower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double*)>(&CalibrationBase::GetAlignTempLimitLower))},
      {29, "GetMinutesForFirstAlignment", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::GetMinutesForFirstAlignment))},
      {30, "GetMinutesForOtherAlignment", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::GetMinutesForOtherAlignment))},
      {31, "CalGP_MFC_StoreCSOData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(const char*)>(&CalibrationBase::CalGP_MFC_StoreCSOData))},
      {32, "AssembleCSOVNAData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(const char*, const char*, int, int, bool)>(&CalibrationBase::AssembleCSOVNAData))},
      {33, "CalGP_MFC_LoadConfig", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(const char*, int)>(&CalibrationBase::CalGP_MFC_LoadConfig))},
      {34, "CalGP_MFC_CSOConvertCalData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalGP_MFC_CSOConvertCalData))},
      {35, "GetCalBandCount", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::GetCalBandCount))},
      {36, "GetCalBandStartFreqs", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double**)>(&CalibrationBase::GetCalBandStartFreqs))},
      {37, "GetCalBandEdges", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double**)>(&CalibrationBase::GetCalBandEdges))},
      {38, "GetCalBandStopFreqs", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double**)>(&CalibrationBase::GetCalBandStopFreqs))},
      {39, "CalLO1MFCVgaDac_SetDacCode", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(unsigned)>(&CalibrationBase::CalLO1MFCVgaDac_SetDacCode))},
      {40, "CalLO1MFCVgaDac_ReadPowerDetector", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double*)>(&CalibrationBase::CalLO1MFCVgaDac_ReadPowerDetector))},
      {41, "CalLO1MFCVgaDac_SetPointCount", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(unsigned)>(&CalibrationBase::CalLO1MFCVgaDac_SetPointCount))},
      {42, "CalLO1MFCVgaDac_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(unsigned, double, unsigned)>(&CalibrationBase::CalLO1MFCVgaDac_SetCalibData))},
      {43, "CalLO1MFCVgaDac_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLO1MFCVgaDac_WriteToDevice))},
      {44, "CAL_VNA_OnePort_InitCalData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, const double*, void*)>(&CalibrationBase::CAL_VNA_OnePort_InitCalData))},
      {45, "CAL_VNA_OnePort_MeasureBand", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int)>(&CalibrationBase::CAL_VNA_OnePort_MeasureBand))},
      {46, "CAL_VNA_OnePort_SetStandardData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, int, void*, void*, void*)>(&CalibrationBase::CAL_VNA_OnePort_SetStandardData))},
      {47, "CAL_VNA_OnePort_GetErrorTerms", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, DSPL::VecReal64*, DSPL::MatReal64*, DSPL::MatReal64*, DSPL::MatReal64*)>(&CalibrationBase::CAL_VNA_OnePort_GetErrorTerms))},
      {48, "CAL_VNA_OnePort_GetStandardData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, void*, void*, void*, void*)>(&CalibrationBase::CAL_VNA_OnePort_GetStandardData))},
      {49, "CAL_VNA_OnePort_GetCalFreqs", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int*, double**)>(&CalibrationBase::CAL_VNA_OnePort_GetCalFreqs))},
      {50, "CAL_VNA_OnePort_GetStandardArrays", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, int*, double**, double**, double**, double**)>(&CalibrationBase::CAL_VNA_OnePort_GetStandardArrays))},
      {51, "CAL_VNA_OnePort_SetupBand", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CAL_VNA_OnePort_SetupBand))},
      {52, "CAL_VNA_OnePort_GetCalInfo", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*, int)>(&CalibrationBase::CAL_VNA_OnePort_GetCalInfo))},
      {53, "CAL_VNA_OnePort_Calibrate", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, double, double, void*, void*)>(&CalibrationBase::CAL_VNA_OnePort_Calibrate))},
      {54, "CAL_VNA_OnePort_GetLimit", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, int*)>(&CalibrationBase::CAL_VNA_OnePort_GetLimit))},
      {55, "CAL_VNA_OnePort_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CAL_VNA_OnePort_WriteToDevice))},
      {56, "CAL_VNA_OnePort_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CAL_VNA_OnePort_ReadFromDevice))},
      {57, "CAL_VNA_OnePort_SetFrequency", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double)>(&CalibrationBase::CAL_VNA_OnePort_SetFrequency))},
      {58, "CAL_VNA_OnePort_MeasureDUT", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*, void*)>(&CalibrationBase::CAL_VNA_OnePort_MeasureDUT))},
      {59, "CAL_VNA_OnePort_GetCalibrationInfo", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*)>(&CalibrationBase::CAL_VNA_OnePort_GetCalibrationInfo))},
      {60, "CAL_VNA_OnePort_IsStandardMeasured", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool*, int)>(&CalibrationBase::CAL_VNA_OnePort_IsStandardMeasured))},
      {61, "CalRefOsc_SetDAC", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalRefOsc_SetDAC))},
      {62, "CalRefOsc_GetDAC", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::CalRefOsc_GetDAC))},
      {63, "CalRefOsc_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*)>(&CalibrationBase::CalRefOsc_GetCalibData))},
      {64, "CalRefOsc_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRefOsc_WriteToDevice))},
      {65, "CalRefOsc_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRefOsc_ReadFromDevice))},
      {66, "CAL_LO1VCO_DeriveTuningTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CAL_LO1VCO_DeriveTuningTable))},
      {67, "CalLO1Vco_GetTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::uint8_t*)>(&CalibrationBase::CalLO1Vco_GetTable))},
      {68, "CalLO1Vco_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLO1Vco_WriteToDevice))},
      {69, "CalLO1Vco_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLO1Vco_ReadFromDevice))},
      {70, "CAL_TGVCO_DeriveTuningTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CAL_TGVCO_DeriveTuningTable))},
      {71, "CalTGVco_GetTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::uint8_t*)>(&CalibrationBase::CalTGVco_GetTable))},
      {72, "CalTGVco_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalTGVco_WriteToDevice))},
      {73, "CalTGVco_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalTGVco_ReadFromDevice))},
      {74, "CalLFPathGain_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, bool, std::int32_t, std::int32_t, const double*)>(&CalibrationBase::CalLFPathGain_InitCalibData))},
      {75, "CalLFPathGain_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t)>(&CalibrationBase::CalLFPathGain_SetupHw))},
      {76, "CalLFPathGain_GetSettingValue", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, float*)>(&CalibrationBase::CalLFPathGain_GetSettingValue))},
      {77, "CalLFPathGain_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, std::int32_t, const float*, const double*)>(&CalibrationBase::CalLFPathGain_SetCalibData))},
      {78, "CalLFPathGain_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, std::int32_t*, float**, double**, double**)>(&CalibrationBase::CalLFPathGain_GetCalibData))},
      {79, "CalLFPathGain_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLFPathGain_WriteToDevice))},
      {80, "CalLFPathGain_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLFPathGain_ReadFromDevice))},
      {81, "ReservedNoOp2", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*)>(&CalibrationBase::ReservedNoOp2))},
      {82, "CalGP_AlignCW", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, float*)>(&CalibrationBase::CalGP_AlignCW))},
      {83, "CalRFSPRF1dBAtten_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalRFSPRF1dBAtten_SetupHw))},
      {84, "CalRFSPRF1dBAtten_GetSettingValue", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, float*)>(&CalibrationBase::CalRFSPRF1dBAtten_GetSettingValue))},
      {85, "CalRFSPRF1dBAtten_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, std::int32_t, const double*)>(&CalibrationBase::CalRFSPRF1dBAtten_InitCalibData))},
      {86, "CalRFSPRF1dBAtten_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, const float*, const double*)>(&CalibrationBase::CalRFSPRF1dBAtten_SetCalibData))},
      {87, "CalRFSPRF1dBAtten_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, float**, double**, double**)>(&CalibrationBase::CalRFSPRF1dBAtten_GetCalibData))},
      {88, "CalRFSPRF1dBAtten_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF1dBAtten_WriteToDevice))},
      {89, "CalRFSPRF1dBAtten_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF1dBAtten_ReadFromDevice))},
      {90, "CalRFSPRF20dBAtten_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalRFSPRF20dBAtten_SetupHw))},
      {91, "CalRFSPRF20dBAtten_GetSettingValue", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, float*)>(&CalibrationBase::CalRFSPRF20dBAtten_GetSettingValue))},
      {92, "CalRFSPRF20dBAtten_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, std::int32_t, const double*)>(&CalibrationBase::CalRFSPRF20dBAtten_InitCalibData))},
      {93, "CalRFSPRF20dBAtten_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, const float*, const double*)>(&CalibrationBase::CalRFSPRF20dBAtten_SetCalibData))},
      {94, "CalRFSPRF20dBAtten_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, float**, double**, double**)>(&CalibrationBase::CalRFSPRF20dBAtten_GetCalibData))},
      {95, "CalRFSPRF20dBAtten_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF20dBAtten_WriteToDevice))},
      {96, "CalRFSPRF20dBAtten_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF20dBAtten_ReadFromDevice))},
      {97, "CalRFSPRF10dBAtten_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalRFSPRF10dBAtten_SetupHw))},
      {98, "CalRFSPRF10dBAtten_GetSettingValue", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, float*)>(&CalibrationBase::CalRFSPRF10dBAtten_GetSettingValue))},
      {99, "CalRFSPRF10dBAtten_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, std::int32_t, const double*)>(&CalibrationBase::CalRFSPRF10dBAtten_InitCalibData))},
      {100, "CalRFSPRF10dBAtten_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, const float*, const double*)>(&CalibrationBase::CalRFSPRF10dBAtten_SetCalibData))},
      {101, "CalRFSPRF10dBAtten_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, float**, double**, double**)>(&CalibrationBase::CalRFSPRF10dBAtten_GetCalibData))},
      {102, "CalRFSPRF10dBAtten_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF10dBAtten_WriteToDevice))},
      {103, "CalRFSPRF10dBAtten_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRF10dBAtten_ReadFromDevice))},
      {104, "CalRFSPIFVgaNorm_Store", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaNorm_Store))},
      {105, "CalRFSPIFVgaNorm_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaNorm_Normalize))},
      {106, "CalRFSPIFVgaNorm_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*, float**)>(&CalibrationBase::CalRFSPIFVgaNorm_GetCalibData))},
      {107, "CalRFSPIFVgaNorm_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaNorm_WriteToDevice))},
      {108, "CalRFSPIFVgaNorm_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaNorm_ReadFromDevice))},
      {109, "CalRFSPIFAttenNorm_Store", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFAttenNorm_Store))},
      {110, "CalRFSPIFAttenNorm_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFAttenNorm_Normalize))},
      {111, "CalRFSPIFAttenNorm_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*, float**)>(&CalibrationBase::CalRFSPIFAttenNorm_GetCalibData))},
      {112, "CalRFSPIFAttenNorm_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFAttenNorm_WriteToDevice))},
      {113, "CalRFSPIFAttenNorm_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFAttenNorm_ReadFromDevice))},
      {114, "CalIFChanResp_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t)>(&CalibrationBase::CalIFChanResp_InitCalibData))},
      {115, "CalIFChanResp_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalIFChanResp_SetupHw))},
      {116, "CalIFChanResp_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, double, double, double, std::int32_t, const float*)>(&CalibrationBase::CalIFChanResp_SetCalibData))},
      {117, "CalIFChanResp_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, double*, double*, double*, std::int32_t*, float**, double*, bool*)>(&CalibrationBase::CalIFChanResp_GetCalibData))},
      {118, "CalIFChanResp_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalIFChanResp_WriteToDevice))},
      {119, "CalIFChanResp_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalIFChanResp_ReadFromDevice))},
      {120, "CalRFChanResp_GetPointCount", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::CalRFChanResp_GetPointCount))},
      {121, "CalRFChanResp_GetFreqs", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double**)>(&CalibrationBase::CalRFChanResp_GetFreqs))},
      {122, "CalRFChanResp_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, std::int32_t, const double*, std::int32_t, const double*)>(&CalibrationBase::CalRFChanResp_InitCalibData))},
      {123, "CalRFChanResp_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, const float*)>(&CalibrationBase::CalRFChanResp_SetCalibData))},
      {124, "CalRFChanResp_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFChanResp_WriteToDevice))},
      {125, "CalRFChanResp_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFChanResp_ReadFromDevice))},
      {126, "CalRFSPGainNorm_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalRFSPGainNorm_InitCalibData))},
      {127, "CalRFSPGainNorm_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(bool, bool)>(&CalibrationBase::CalRFSPGainNorm_SetupHw))},
      {128, "CalRFSPGainNorm_GetInternalLevel", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(float*)>(&CalibrationBase::CalRFSPGainNorm_GetInternalLevel))},
      {129, "CalRFSPGainNorm_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, double*, float*, float*, float*)>(&CalibrationBase::CalRFSPGainNorm_GetCalibData))},
      {130, "CalRFSPGainNorm_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, double, float, std::int32_t, std::int32_t)>(&CalibrationBase::CalRFSPGainNorm_SetCalibData))},
      {131, "CalRFSPGainNorm_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNorm_WriteToDevice))},
      {132, "CalRFSPGainNorm_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNorm_ReadFromDevice))},
      {133, "CalRFSPGainNormBexel_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNormBexel_Normalize))},
      {134, "CalPRBSNorm_Measure", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalPRBSNorm_Measure))},
      {135, "CalPRBSNorm_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, double**, float**, float**)>(&CalibrationBase::CalPRBSNorm_GetCalibData))},
      {136, "CalPRBSNorm_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalPRBSNorm_WriteToDevice))},
      {137, "CalPRBSNorm_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalPRBSNorm_ReadFromDevice))},
      {138, "CalPRBSNormBexel_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalPRBSNormBexel_Normalize))},
      {139, "NormHDR_PRBSBexel_Run", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::NormHDR_PRBSBexel_Run))},
      {140, "CalHighPhase_Measure", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalHighPhase_Measure))},
      {141, "CalHighPhase_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, double**, float**, float**)>(&CalibrationBase::CalHighPhase_GetCalibData))},
      {142, "CalHighPhase_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalHighPhase_WriteToDevice))},
      {143, "CalHighPhase_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalHighPhase_ReadFromDevice))},
      {144, "CalHighPhase_SetValue", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double)>(&CalibrationBase::CalHighPhase_SetValue))},
      {145, "CalTGFlatness_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, const double*)>(&CalibrationBase::CalTGFlatness_InitCalibData))},
      {146, "CalTGFlatness_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalTGFlatness_SetupHw))},
      {147, "CalTGFlatness_GetTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*, double**, std::int32_t**, std::int32_t**, std::int32_t**, float*)>(&CalibrationBase::CalTGFlatness_GetTable))},
      {148, "CalTGFlatness_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, const double*, const std::int32_t*, const std::int32_t*, const std::int32_t*, float)>(&CalibrationBase::CalTGFlatness_SetCalibData))},
      {149, "CalTGFlatness_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t*, std::int32_t**)>(&CalibrationBase::CalTGFlatness_GetCalibData))},
      {150, "CalTGFlatness_SetPowerTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, const std::int32_t*)>(&CalibrationBase::CalTGFlatness_SetPowerTable))},
      {151, "CalTGFlatness_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalTGFlatness_WriteToDevice))},
      {152, "CalTGFlatness_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalTGFlatness_ReadFromDevice))},
      {153, "CalTG_SetLevelDAC", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::uint16_t)>(&CalibrationBase::CalTG_SetLevelDAC))},
      {154, "CalTG_SetLOOutputPower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalTG_SetLOOutputPower))},
      {155, "CalTG_SetAttenuator", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t)>(&CalibrationBase::CalTG_SetAttenuator))},
      {156, "CalLO1Level_ReplaceLowBandEntries", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLO1Level_ReplaceLowBandEntries))},
      {157, "CalLO1Level_SetOutputPower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, std::int32_t, std::int32_t)>(&CalibrationBase::CalLO1Level_SetOutputPower))},
      {158, "CalLO1Level_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, const double*, const std::int32_t*, const std::int32_t*)>(&CalibrationBase::CalLO1Level_SetCalibData))},
      {159, "CalLO1Level_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*, double**, std::int32_t**, std::int32_t**)>(&CalibrationBase::CalLO1Level_GetCalibData))},
      {160, "CalLO1Level_GetOutputLevel", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, std::int32_t*, std::int32_t*)>(&CalibrationBase::CalLO1Level_GetOutputLevel))},
      {161, "CalLO1MFCLevel_SetOutputPower", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, std::int32_t, std::int32_t)>(&CalibrationBase::CalLO1MFCLevel_SetOutputPower))},
      {162, "CalLO1MFCLevel_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, const double*, const std::int32_t*, const std::int32_t*)>(&CalibrationBase::CalLO1MFCLevel_SetCalibData))},
      {163, "CalLO1MFCLevel_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*, double**, std::int32_t**, std::int32_t**)>(&CalibrationBase::CalLO1MFCLevel_GetCalibData))},
      {164, "CalLO1MFCLevel_GetOutputLevel", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(double, std::int32_t*, std::int32_t*)>(&CalibrationBase::CalLO1MFCLevel_GetOutputLevel))},
      {165, "CalLO1VcoFreqOverride_ImportCSV", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::string)>(&CalibrationBase::CalLO1VcoFreqOverride_ImportCSV))},
      {166, "CalLO1VcoFreqOverride_ExportCSV", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::string)>(&CalibrationBase::CalLO1VcoFreqOverride_ExportCSV))},
      {167, "CalLO1VcoFreqOverride_GetCount", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t*)>(&CalibrationBase::CalLO1VcoFreqOverride_GetCount))},
      {168, "CalLO1VcoFreqOverride_GetEntry", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, double*, double*, double*, std::int32_t*)>(&CalibrationBase::CalLO1VcoFreqOverride_GetEntry))},
      {169, "MeasureADCHeadroom", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::MeasureADCHeadroom))},
      {170, "CalLFPathGainOrlin_Run", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*)>(&CalibrationBase::CalLFPathGainOrlin_Run))},
      {171, "CalLFPathGainOrlin_GetHWSettings", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, void*, void*, void*)>(&CalibrationBase::CalLFPathGainOrlin_GetHWSettings))},
      {172, "CalLFPathGainOrlin_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CalLFPathGainOrlin_SetupHw))},
      {173, "CalLFPathGainOrlin_GetPoint", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalLFPathGainOrlin_GetPoint))},
      {174, "CalLFPathGainOrlin_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalLFPathGainOrlin_InitCalibData))},
      {175, "CalLFPathGainOrlin_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, void*)>(&CalibrationBase::CalLFPathGainOrlin_SetCalibData))},
      {176, "CalLFPathGainOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*, void*)>(&CalibrationBase::CalLFPathGainOrlin_GetCalibData))},
      {177, "CalLFPathGainOrlin_SetCalibDataEx", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*, void*)>(&CalibrationBase::CalLFPathGainOrlin_SetCalibDataEx))},
      {178, "CalLFPathGainOrlin_GetCalibDataEx", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*, void*, void*)>(&CalibrationBase::CalLFPathGainOrlin_GetCalibDataEx))},
      {179, "CalLFPathGainOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLFPathGainOrlin_WriteToDevice))},
      {180, "CalLFPathGainOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalLFPathGainOrlin_ReadFromDevice))},
      {181, "CalRFSPIFVgaOrlin_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CalRFSPIFVgaOrlin_SetupHw))},
      {182, "CalRFSPIFVgaOrlin_GetPoint", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPIFVgaOrlin_GetPoint))},
      {183, "CalRFSPIFVgaOrlin_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CalRFSPIFVgaOrlin_InitCalibData))},
      {184, "CalRFSPIFVgaOrlin_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPIFVgaOrlin_SetCalibData))},
      {185, "CalRFSPIFVgaOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*, void*)>(&CalibrationBase::CalRFSPIFVgaOrlin_GetCalibData))},
      {186, "CalRFSPIFVgaOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaOrlin_WriteToDevice))},
      {187, "CalRFSPIFVgaOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPIFVgaOrlin_ReadFromDevice))},
      {188, "CalRFSPRFAttenOrlin_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CalRFSPRFAttenOrlin_SetupHw))},
      {189, "CalRFSPRFAttenOrlin_GetPoint", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPRFAttenOrlin_GetPoint))},
      {190, "CalRFSPRFAttenOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPRFAttenOrlin_GetCalibData))},
      {191, "CalRFSPRFAttenOrlin_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, void*)>(&CalibrationBase::CalRFSPRFAttenOrlin_SetCalibData))},
      {192, "CalRFSPRFAttenOrlin_GetTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*, void*, void*)>(&CalibrationBase::CalRFSPRFAttenOrlin_GetTable))},
      {193, "CalRFSPRFAttenOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRFAttenOrlin_WriteToDevice))},
      {194, "CalRFSPRFAttenOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPRFAttenOrlin_ReadFromDevice))},
      {195, "CalRFSPGainOrlin_SetupHw", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int)>(&CalibrationBase::CalRFSPGainOrlin_SetupHw))},
      {196, "CalRFSPGainOrlin_SetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPGainOrlin_SetCalibData))},
      {197, "CalRFSPGainOrlin_InitCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*)>(&CalibrationBase::CalRFSPGainOrlin_InitCalibData))},
      {198, "CalRFSPGainOrlin_GetTable", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(void*)>(&CalibrationBase::CalRFSPGainOrlin_GetTable))},
      {199, "CalRFSPGainOrlin_SetCalibDataEx", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, int, void*)>(&CalibrationBase::CalRFSPGainOrlin_SetCalibDataEx))},
      {200, "CalRFSPGainOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*, void*, void*)>(&CalibrationBase::CalRFSPGainOrlin_GetCalibData))},
      {201, "CalRFSPGainOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainOrlin_WriteToDevice))},
      {202, "CalRFSPGainOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainOrlin_ReadFromDevice))},
      {203, "CalRFSPGainNormOrlin_Measure", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNormOrlin_Measure))},
      {204, "CalRFSPGainNormOrlin_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNormOrlin_Normalize))},
      {205, "CalRFSPGainNormOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*, void*, void*)>(&CalibrationBase::CalRFSPGainNormOrlin_GetCalibData))},
      {206, "CalRFSPGainNormOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNormOrlin_WriteToDevice))},
      {207, "CalRFSPGainNormOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalRFSPGainNormOrlin_ReadFromDevice))},
      {208, "CalIFChanRespNormOrlin_Normalize", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalIFChanRespNormOrlin_Normalize))},
      {209, "CalIFChanRespNormOrlin_GetCalibData", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(int, void*, void*, void*)>(&CalibrationBase::CalIFChanRespNormOrlin_GetCalibData))},
      {210, "CalIFChanRespNormOrlin_WriteToDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalIFChanRespNormOrlin_WriteToDevice))},
      {211, "CalIFChanRespNormOrlin_ReadFromDevice", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::CalIFChanRespNormOrlin_ReadFromDevice))},
      {212, "NormDataOrlin_Run", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)()>(&CalibrationBase::NormDataOrlin_Run))},
      {213, "RunCalibrationSelfTest", VtableSlot(static_cast<ReturnStatus (CalibrationBase::*)(std::int32_t, std::int32_t, double, void*)>(&CalibrationBase::RunCalibrationSelfTest))},
  };
  // 214 is the 213 rows plus the destructor. The two reserved operations, at 10 and 81, hold
  // places in the middle of the table, so they cannot be dropped as idle entries: without
  // ReservedNoOp2 the operations from 82 to 213, 132 of them, would each move down one slot. The
  // same reasoning applies to insertion; a new function ahead of slot 100 would disturb 114
  // operations, while one placed after RunCalibrationSelfTest at 213 disturbs none.
  ExpectSlots(cases, 214);
}

// Pins ChannelCorrectionBase, with 35 operations. CalibrationBase returns a pointer to this class
// from GetChannelCorrection at its slot 6, and this class in turn refers to
// ChannelCorrectionFilterBase in GetChannel at 34. The three tables are used one after another by
// code that follows those pointers, so each has to be right for the next step to land where it
// should.
TEST(DeviceInterfaceSlots, ChannelCorrectionBase) {
  // Six bool getters sit directly before their setters, beginning at 11, 14, 16, 18, 20 and 22, so
  // an error of two slots within 14 to 23 turns one switch into another with the same signature.
  // The smart pointers are part of the pinned signatures: SetCorrectionTable takes its shared_ptr
  // by value and so receives a reference count of its own, while GetChannel takes a unique_ptr by
  // reference, which lets it replace the object that the caller's pointer owns.
  const SlotCase cases[] = {
      {1, "GetEqualizationData", VtableSlot(static_cast<ReturnStatus (ChannelCorrectionBase::*)(DSPL::VecReal32&, DSPL::VecReal32&, DSPL::VecReal32&)>(&ChannelCorrectionBase::GetEqualizationData))},
      {2, "SetSampleRateAndBandwidth", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double, double)>(&ChannelCorrectionBase::SetSampleRateAndBandwidth))},
      {3, "GetFilterLength", VtableSlot(static_cast<int (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetFilterLength))},
      {4, "GetFilterDelay", VtableSlot(static_cast<int (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetFilterDelay))},
      {5, "SetIFOffsetFreq", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double)>(&ChannelCorrectionBase::SetIFOffsetFreq))},
      {6, "ReservedNoOp", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(int)>(&ChannelCorrectionBase::ReservedNoOp))},
      {7, "SetPathIndex", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(std::uint8_t)>(&ChannelCorrectionBase::SetPathIndex))},
      {8, "SetCenterFreq", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double)>(&ChannelCorrectionBase::SetCenterFreq))},
      {9, "SetPreampSetting", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(int)>(&ChannelCorrectionBase::SetPreampSetting))},
      {10, "SetIFNormCorrection", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(IFNormCorrectionBase*)>(&ChannelCorrectionBase::SetIFNormCorrection))},
      {11, "GetPhaseCorrectionEnable", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetPhaseCorrectionEnable))},
      {12, "SetPhaseCorrectionEnable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetPhaseCorrectionEnable))},
      {13, "SetMeasurementParams", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double, double, int, std::uint8_t, int)>(&ChannelCorrectionBase::SetMeasurementParams))},
      {14, "GetCorrectionEnable", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetCorrectionEnable))},
      {15, "SetCorrectionEnable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetCorrectionEnable))},
      {16, "GetFlatnessCorrectionEnable", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetFlatnessCorrectionEnable))},
      {17, "SetFlatnessCorrectionEnable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetFlatnessCorrectionEnable))},
      {18, "GetLevelCorrectionEnable", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetLevelCorrectionEnable))},
      {19, "SetLevelCorrectionEnable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetLevelCorrectionEnable))},
      {20, "GetHDRMode", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetHDRMode))},
      {21, "SetHDRMode", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetHDRMode))},
      {22, "GetHDREnable", VtableSlot(static_cast<bool (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetHDREnable))},
      {23, "SetHDREnable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(bool)>(&ChannelCorrectionBase::SetHDREnable))},
      {24, "SetHDRNormCorrection", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(HDRNormCorrectionBase*)>(&ChannelCorrectionBase::SetHDRNormCorrection))},
      {25, "SetCorrectionTable", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(std::shared_ptr<ExternalCorrection>)>(&ChannelCorrectionBase::SetCorrectionTable))},
      {26, "Invalidate", VtableSlot(static_cast<void (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::Invalidate))},
      {27, "SetExternalGainDb", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double)>(&ChannelCorrectionBase::SetExternalGainDb))},
      {28, "SetIFFreqRange", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double, double)>(&ChannelCorrectionBase::SetIFFreqRange))},
      {29, "GetIFCenterFreq", VtableSlot(static_cast<double (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::GetIFCenterFreq))},
      {30, "SetRFFreqRange", VtableSlot(static_cast<void (ChannelCorrectionBase::*)(double, double)>(&ChannelCorrectionBase::SetRFFreqRange))},
      {31, "ReservedNoOp2", VtableSlot(static_cast<void (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::ReservedNoOp2))},
      {32, "GetLumoTraceCorrection", VtableSlot(static_cast<ReturnStatus (ChannelCorrectionBase::*)(DSPL::VecReal64&)>(&ChannelCorrectionBase::GetLumoTraceCorrection))},
      {33, "ApplyToIQ", VtableSlot(static_cast<ReturnStatus (ChannelCorrectionBase::*)(DSPL::VecCplx32&, const DSPL::VecCplx32&)>(&ChannelCorrectionBase::ApplyToIQ))},
      {34, "GetChannel", VtableSlot(static_cast<ReturnStatus (ChannelCorrectionBase::*)(std::unique_ptr<ChannelCorrectionFilterBase>&)>(&ChannelCorrectionBase::GetChannel))},
      {35, "InvalidateExternal", VtableSlot(static_cast<void (ChannelCorrectionBase::*)()>(&ChannelCorrectionBase::InvalidateExternal))},
  };
  // 36 is the 35 rows plus the destructor. ReservedNoOp at 6 and ReservedNoOp2 at 31 keep their
  // rows because the operations behind them depend on their places: taking out the first would
  // bring slots 7 to 35, 29 operations, down by one. Invalidate at 26 and InvalidateExternal at 35
  // have the same signature but lie nine slots apart, so related names are no guide to the
  // position.
  ExpectSlots(cases, 36);
}

// Pins ChannelCorrectionFilterBase, with five operations. Objects of this class are held in a
// unique_ptr by the caller of ChannelCorrectionBase::GetChannel, and with the default deleter such
// a pointer destroys them through the virtual destructor. Slot 0 is therefore in real use as well,
// although it has no row: a virtual function declared ahead of the destructor would displace it,
// and the five rows here would show the shift.
TEST(DeviceInterfaceSlots, ChannelCorrectionFilterBase) {
  // Clone returns a plain pointer to the base class, and the cast holds it to that; returning a
  // unique_ptr would break the build here. A derived class may still override it with a more
  // specific pointer type without affecting this row. GetTotalDelay at 4 and GetDelay at 5 are
  // both int functions without arguments, so exchanging them would give callers a believable but
  // different delay, which only the measured slots would reveal.
  const SlotCase cases[] = {
      {1, "Clone", VtableSlot(static_cast<ChannelCorrectionFilterBase* (ChannelCorrectionFilterBase::*)()>(&ChannelCorrectionFilterBase::Clone))},
      {2, "Apply", VtableSlot(static_cast<int (ChannelCorrectionFilterBase::*)(DSPL::VecCplx32&, const DSPL::VecCplx32&, std::unique_ptr<DSPL::SFIRFilter>&)>(&ChannelCorrectionFilterBase::Apply))},
      {3, "IsEnabled", VtableSlot(static_cast<bool (ChannelCorrectionFilterBase::*)()>(&ChannelCorrectionFilterBase::IsEnabled))},
      {4, "GetTotalDelay", VtableSlot(static_cast<int (ChannelCorrectionFilterBase::*)()>(&ChannelCorrectionFilterBase::GetTotalDelay))},
      {5, "GetDelay", VtableSlot(static_cast<int (ChannelCorrectionFilterBase::*)()>(&ChannelCorrectionFilterBase::GetDelay))},
  };
  // 6 is the five rows plus the destructor. The smallest change to this class is easy to trace: a
  // function inserted ahead of IsEnabled leaves Clone at 1 and Apply at 2, and moves the other
  // three to 4, 5 and 6, so three rows fail with expected values of 3, 4 and 5.
  ExpectSlots(cases, 6);
}

// Pins DiagnosticsBase, with twelve operations. The names all start with EST_, and the casing of
// EST_readADCPower is that of the declaration: the member pointer has to match it for the file to
// compile, while the quoted name beside it is only text and must be kept in step by hand if the
// function is renamed.
TEST(DeviceInterfaceSlots, DiagnosticsBase) {
  // Similar names hide different signatures here. EST_SaveTestLimits at 10 takes a const char
  // pointer and returns nothing, whereas EST_LoadTestLimits at 11 takes the same and returns a
  // ReturnStatus, so changing one to mirror the other stops the build. EST_SetTestLimit at 8 takes
  // its last argument as a double and EST_GetTestLimit at 9 as a pointer to double; a caller one
  // slot out would pass a number where an address is expected.
  const SlotCase cases[] = {
      {1, "EST_RunTest", VtableSlot(static_cast<ReturnStatus (DiagnosticsBase::*)(int, int*)>(&DiagnosticsBase::EST_RunTest))},
      {2, "EST_QueryStatus", VtableSlot(static_cast<ReturnStatus (DiagnosticsBase::*)(int, int*, char*)>(&DiagnosticsBase::EST_QueryStatus))},
      {3, "EST_StartNewTestSet", VtableSlot(static_cast<ReturnStatus (DiagnosticsBase::*)(const char*)>(&DiagnosticsBase::EST_StartNewTestSet))},
      {4, "EST_RunPOST", VtableSlot(static_cast<ReturnStatus (DiagnosticsBase::*)(int)>(&DiagnosticsBase::EST_RunPOST))},
      {5, "EST_GetPOSTSuccess", VtableSlot(static_cast<bool (DiagnosticsBase::*)()>(&DiagnosticsBase::EST_GetPOSTSuccess))},
      {6, "EST_readADCPower", VtableSlot(static_cast<double (DiagnosticsBase::*)(int, bool*)>(&DiagnosticsBase::EST_readADCPower))},
      {7, "EST_SetAllDefaultLimits", VtableSlot(static_cast<void (DiagnosticsBase::*)()>(&DiagnosticsBase::EST_SetAllDefaultLimits))},
      {8, "EST_SetTestLimit", VtableSlot(static_cast<void (DiagnosticsBase::*)(int, int, double)>(&DiagnosticsBase::EST_SetTestLimit))},
      {9, "EST_GetTestLimit", VtableSlot(static_cast<void (DiagnosticsBase::*)(int, int, double*)>(&DiagnosticsBase::EST_GetTestLimit))},
      {10, "EST_SaveTestLimits", VtableSlot(static_cast<void (DiagnosticsBase::*)(const char*)>(&DiagnosticsBase::EST_SaveTestLimits))},
      {11, "EST_LoadTestLimits", VtableSlot(static_cast<ReturnStatus (DiagnosticsBase::*)(const char*)>(&DiagnosticsBase::EST_LoadTestLimits))},
      {12, "EST_GetTestName", VtableSlot(static_cast<const char* (DiagnosticsBase::*)(int)>(&DiagnosticsBase::EST_GetTestName))},
  };
  // 13 is the twelve rows plus the destructor. If an operation were inserted ahead of
  // EST_readADCPower at slot 6, rows 6 to 12 would fail, seven in all, each measuring one above
  // its number. EST_GetTestName holds the last slot, so a new operation that is to leave the
  // others in place goes after it, with a row numbered 13 and the figure 14 here.
  ExpectSlots(cases, 13);
}

// Compares the slot count that each listed class publishes as kSlotCount with the figure used in
// that class's own test above. The tests above tie the figure to the number of rows, and this one
// ties it to the class, so a change to one side alone shows up. The checks are non-fatal, and one
// run reports every listed class that disagrees. EXPECT_EQ binds its arguments by reference, so a
// static data member used here needs a definition; a constexpr one has it implicitly since C++17.
TEST(DeviceInterfaceSlots, SlotCountsMatchTheClasses) {
  // The destructor is included in the published number, so 96 stands for 95 operations. Raising
  // kSlotCount to 97 without touching the tests would fail only at this line, because the table
  // test for cHW uses its own literal and would go on passing for the slots it lists.
  EXPECT_EQ(cHW::kSlotCount, 96);
  // 23 covers the 22 operations and the destructor, with ReservedFalse counted as an operation.
  // The figure must equal the second argument of ExpectSlots in the RFControlProduct test, since
  // nothing links the two literals except keeping them the same by hand.
  EXPECT_EQ(RFControlProduct::kSlotCount, 23);
  // 9 covers eight operations and the destructor. Comparing with a literal rather than with a size
  // taken from the table keeps this check independent: an edit that changes the class constant and
  // the table together still has to be confirmed here.
  EXPECT_EQ(DataManagerProduct::kSlotCount, 9);
  // 32 covers 31 operations and the destructor, which makes the highest valid slot 31, the one
  // held by GetPathHeadroom. As slots start at 0, the count is always one more than the last
  // number in the table.
  EXPECT_EQ(CalibrationBaseConstants::kSlotCount, 32);
  // 214 covers 213 operations and the destructor, including the two reserved entries at 10 and 81.
  // A count alone cannot show a swap: if two operations traded places, this line would still pass
  // and the CalibrationBase test would report the two rows.
  EXPECT_EQ(CalibrationBase::kSlotCount, 214);
  // 36 covers 35 operations and the destructor. Removing one operation and adding another
  // elsewhere would leave this number unchanged, yet the operations between the two places would
  // have moved; the row checks in the ChannelCorrectionBase test are what catch that.
  EXPECT_EQ(ChannelCorrectionBase::kSlotCount, 36);
  // 6 covers five operations and the destructor. This is a separate class from
  // ChannelCorrectionBase in spite of the similar name, and its count changes independently of the
  // 36 above.
  EXPECT_EQ(ChannelCorrectionFilterBase::kSlotCount, 6);
  // 13 covers twelve operations and the destructor. When an operation is added to this class, four
  // things change together: the row in its table, the literal passed to ExpectSlots, kSlotCount in
  // the class, and this figure. The same four steps hold for the other classes listed in this
  // test.
  EXPECT_EQ(DiagnosticsBase::kSlotCount, 13);
}

}  // namespace
