// RFControlBase: the position of every operation in the table of virtual
// functions (the contract with both device libraries) and every base body.

#include <gtest/gtest.h>

#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/tests/support/SlotTable.h"

namespace VYX_API {
namespace {

using VYX_API::test::ExpectSlots;
using VYX_API::test::SlotCase;
using VYX_API::test::VtableSlot;

// Callers built separately reach these functions by position, not by name, so a slot number is
// part of the interface. A virtual function added ahead of SetFreqBandSelect(std::int32_t), slot
// 88, would move it to 89, where such callers expect the std::uint8_t overload. Nothing would fail
// to compile or link; this test is what notices. The safe place for a new function is after the
// last slot, with a new row here.
TEST(RFControlBase, EveryOperationSitsInItsSlot) {
  // Each row holds the agreed number, a name for the failure message and the slot found from the
  // member pointer. The cast spells out the full signature for two reasons: LO1Locked and
  // SetFreqBandSelect are overloaded, so their bare names would be ambiguous, and a changed
  // parameter or return type stops the row from compiling. The order of neighbouring overloads in
  // the table is the compiler's choice, so slots 27 and 28, and 88 and 89, need checking as
  // numbers. Numbering starts at 1 and runs without a gap to 321.
  const SlotCase cases[] = {
    {1, "InitializeFamily", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::InitializeFamily))},
    {2, "GetPlatformType", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetPlatformType))},
    {3, "PowerDownRFPaths", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::PowerDownRFPaths))},
    {4, "GetPCBRevision", VtableSlot(static_cast<std::uint8_t (RFControlBase::*)()>(&RFControlBase::GetPCBRevision))},
    {5, "GetFX3Version", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetFX3Version))},
    {6, "IsMFCInterfacePresent", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsMFCInterfacePresent))},
    {7, "IsMFCPresent", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsMFCPresent))},
    {8, "IsMFC18GHzModule", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsMFC18GHzModule))},
    {9, "GetLOArchitecture", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetLOArchitecture))},
    {10, "GetProjectCode", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetProjectCode))},
    {11, "QueryPCBRevision", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::QueryPCBRevision))},
    {12, "Is3GHzBoard", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Is3GHzBoard))},
    {13, "IsTGPresent", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsTGPresent))},
    {14, "GetFWMajorRev", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetFWMajorRev))},
    {15, "GetFWMinorRev", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetFWMinorRev))},
    {16, "GetFPGASerial", VtableSlot(static_cast<std::uint64_t (RFControlBase::*)()>(&RFControlBase::GetFPGASerial))},
    {17, "QueryFX3Version", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::QueryFX3Version))},
    {18, "IsPCBRevisionAbove2", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsPCBRevisionAbove2))},
    {19, "IsFirmwareFlag238Set", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsFirmwareFlag238Set))},
    {20, "IsMFCModel", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsMFCModel))},
    {21, "GetLastLockWaitResult", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLastLockWaitResult))},
    {22, "GetLastLockWaitMask", VtableSlot(static_cast<std::uint16_t (RFControlBase::*)()>(&RFControlBase::GetLastLockWaitMask))},
    {23, "SetExtRefSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetExtRefSelect))},
    {24, "GetExtRefSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetExtRefSelect))},
    {25, "TGLocked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::TGLocked))},
    {26, "LO2Locked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::LO2Locked))},
    {27, "LO1Locked", VtableSlot(static_cast<bool (RFControlBase::*)(bool, bool)>(&RFControlBase::LO1Locked))},
    {28, "LO1Locked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::LO1Locked))},
    {29, "LO1VcoLocked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::LO1VcoLocked))},
    {30, "RefClkLocked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::RefClkLocked))},
    {31, "RefClkLockedSticky", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::RefClkLockedSticky))},
    {32, "LO1ClockLocked", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::LO1ClockLocked))},
    {33, "LO1ClockLockedSticky", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::LO1ClockLockedSticky))},
    {34, "SetTGLockEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetTGLockEn))},
    {35, "GetTGLockEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGLockEn))},
    {36, "SetLO2LockEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2LockEn))},
    {37, "GetLO2LockEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2LockEn))},
    {38, "SetLO1LockEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1LockEn))},
    {39, "GetLO1LockEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1LockEn))},
    {40, "SetLO1ClockLockEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1ClockLockEn))},
    {41, "GetLO1ClockLockEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1ClockLockEn))},
    {42, "SetRefClkLockEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetRefClkLockEn))},
    {43, "GetRefClkLockEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetRefClkLockEn))},
    {44, "SetLO1ClockEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1ClockEnable))},
    {45, "GetReferenceCountOverflow", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetReferenceCountOverflow))},
    {46, "GetReferenceCountDone", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetReferenceCountDone))},
    {47, "SetReferenceCountStart", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetReferenceCountStart))},
    {48, "GetReferenceCountStart", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetReferenceCountStart))},
    {49, "SetReferenceCountEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetReferenceCountEnable))},
    {50, "GetReferenceCountEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetReferenceCountEnable))},
    {51, "Set28VoltOutputEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set28VoltOutputEnable))},
    {52, "Get28VoltOutputEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get28VoltOutputEnable))},
    {53, "Set28VoltPowerEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set28VoltPowerEnable))},
    {54, "Get28VoltPowerEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get28VoltPowerEnable))},
    {55, "GetControlLine", VtableSlot(static_cast<ReturnStatus (RFControlBase::*)(unsigned, unsigned*)>(&RFControlBase::GetControlLine))},
    {56, "GetControlLines", VtableSlot(static_cast<ReturnStatus (RFControlBase::*)(const unsigned*, unsigned*, unsigned)>(&RFControlBase::GetControlLines))},
    {57, "SetControlLine", VtableSlot(static_cast<ReturnStatus (RFControlBase::*)(unsigned, unsigned)>(&RFControlBase::SetControlLine))},
    {58, "SetControlLines", VtableSlot(static_cast<ReturnStatus (RFControlBase::*)(const unsigned*, const unsigned*, unsigned)>(&RFControlBase::SetControlLines))},
    {59, "SetLFAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLFAmpEnable))},
    {60, "GetLFAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLFAmpEnable))},
    {61, "SetHBAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetHBAmpEnable))},
    {62, "GetHBAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetHBAmpEnable))},
    {63, "SetMEAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMEAmpEnable))},
    {64, "GetMEAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMEAmpEnable))},
    {65, "SetPreampEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetPreampEnable))},
    {66, "GetPreampEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetPreampEnable))},
    {67, "SetInputEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetInputEnable))},
    {68, "GetInputEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetInputEnable))},
    {69, "SetPreampSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetPreampSelect))},
    {70, "GetPreampSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetPreampSelect))},
    {71, "SetNrmSourceSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNrmSourceSelect))},
    {72, "GetNrmSourceSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNrmSourceSelect))},
    {73, "SetNrmSourceEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNrmSourceEnable))},
    {74, "GetNrmSourceEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNrmSourceEnable))},
    {75, "Set20dBAttenSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set20dBAttenSelect))},
    {76, "Get20dBAttenSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get20dBAttenSelect))},
    {77, "Set20dBAttenEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set20dBAttenEnable))},
    {78, "Get20dBAttenEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get20dBAttenEnable))},
    {79, "Set5VEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set5VEn))},
    {80, "Get5VEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get5VEn))},
    {81, "Set3_3VEn", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set3_3VEn))},
    {82, "Get3_3VEn", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get3_3VEn))},
    {83, "SetLFPathPowerUp", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLFPathPowerUp))},
    {84, "GetLFPathPowerUp", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLFPathPowerUp))},
    {85, "SetLFPathEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLFPathEnable))},
    {86, "GetLFPathEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLFPathEnable))},
    {87, "ClearMFCBandActive", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::ClearMFCBandActive))},
    {88, "SetFreqBandSelect", VtableSlot(static_cast<void (RFControlBase::*)(std::int32_t)>(&RFControlBase::SetFreqBandSelect))},
    {89, "SetFreqBandSelect", VtableSlot(static_cast<void (RFControlBase::*)(std::uint8_t)>(&RFControlBase::SetFreqBandSelect))},
    {90, "GetFreqBandSelect", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetFreqBandSelect))},
    {91, "SetDisableRefToLO1", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetDisableRefToLO1))},
    {92, "GetDisableRefToLO1", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetDisableRefToLO1))},
    {93, "SetFirstMixerEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFirstMixerEnable))},
    {94, "GetFirstMixerEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFirstMixerEnable))},
    {95, "SetFirstIFSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFirstIFSelect))},
    {96, "GetFirstIFSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFirstIFSelect))},
    {97, "SetLO1OutEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1OutEnable))},
    {98, "GetLO1OutEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1OutEnable))},
    {99, "SetLO1Power", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1Power))},
    {100, "GetLO1Power", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1Power))},
    {101, "SetIFPowerMode", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFPowerMode))},
    {102, "GetIFPowerMode", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFPowerMode))},
    {103, "SetIFPathEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFPathEnable))},
    {104, "GetIFPathEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFPathEnable))},
    {105, "SetLO2Enable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2Enable))},
    {106, "GetLO2Enable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2Enable))},
    {107, "SetSecondMixerEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetSecondMixerEnable))},
    {108, "GetSecondMixerEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetSecondMixerEnable))},
    {109, "SetIFPathSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFPathSelect))},
    {110, "GetIFPathSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFPathSelect))},
    {111, "SetHighIFEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetHighIFEnable))},
    {112, "GetHighIFEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetHighIFEnable))},
    {113, "SetLowIFEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLowIFEnable))},
    {114, "GetLowIFEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLowIFEnable))},
    {115, "SetLO1SynthEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1SynthEnable))},
    {116, "GetLO1SynthEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1SynthEnable))},
    {117, "GetLO2LowFreqPowerEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2LowFreqPowerEnable))},
    {118, "SetLO2LowFreqPowerEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2LowFreqPowerEnable))},
    {119, "GetIFAmp3Enable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFAmp3Enable))},
    {120, "SetIFAmp3Enable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFAmp3Enable))},
    {121, "GetLO2HighFreqPowerEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2HighFreqPowerEnable))},
    {122, "SetLO2HighFreqPowerEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2HighFreqPowerEnable))},
    {123, "SetIFAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFAmpEnable))},
    {124, "GetIFAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFAmpEnable))},
    {125, "SetIFAmpLowPowerMode", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFAmpLowPowerMode))},
    {126, "GetIFAmpLowPowerMode", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFAmpLowPowerMode))},
    {127, "GetNarrowIFFilterInputSelectNarrow", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNarrowIFFilterInputSelectNarrow))},
    {128, "SetNarrowIFFilterInputSelectNarrow", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNarrowIFFilterInputSelectNarrow))},
    {129, "GetNarrowIFFilterOutputSelectWide", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNarrowIFFilterOutputSelectWide))},
    {130, "SetNarrowIFFilterOutputSelectWide", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNarrowIFFilterOutputSelectWide))},
    {131, "GetMFCIFSW2SelectMFC", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCIFSW2SelectMFC))},
    {132, "SetMFCIFSW2SelectMFC", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCIFSW2SelectMFC))},
    {133, "GetTGBandHighbandSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGBandHighbandSelect))},
    {134, "SetTGBandHighbandSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetTGBandHighbandSelect))},
    {135, "GetTGMBHBSourceHighbandSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGMBHBSourceHighbandSelect))},
    {136, "SetTGMBHBSourceHighbandSelect", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetTGMBHBSourceHighbandSelect))},
    {137, "GetTGBridgeSelect", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetTGBridgeSelect))},
    {138, "SetTGBridgeSelect", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SetTGBridgeSelect))},
    {139, "GetTGBridgeEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGBridgeEnable))},
    {140, "SetTGBridgeEnable", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SetTGBridgeEnable))},
    {141, "GetNarrowTGLoopBWFilterEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNarrowTGLoopBWFilterEnable))},
    {142, "SetNarrowTGLoopBWFilterEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNarrowTGLoopBWFilterEnable))},
    {143, "GetTGCrossover", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGCrossover))},
    {144, "SetTGCrossover", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetTGCrossover))},
    {145, "GetTGEnableState", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGEnableState))},
    {146, "GetTGEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGEnable))},
    {147, "SetTGEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetTGEnable))},
    {148, "StartTGVcoReadback", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::StartTGVcoReadback))},
    {149, "GetTGVcoReadback", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)()>(&RFControlBase::GetTGVcoReadback))},
    {150, "SetTGVNASelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetTGVNASelect))},
    {151, "GetTGVNASelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetTGVNASelect))},
    {152, "GetLO1ClockBypass", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1ClockBypass))},
    {153, "SetLO1ClockBypass", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1ClockBypass))},
    {154, "GetIF2LowSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIF2LowSelect))},
    {155, "SetIF2LowSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIF2LowSelect))},
    {156, "GetFilterSelect2_4", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFilterSelect2_4))},
    {157, "SetFilterSelect2_4", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFilterSelect2_4))},
    {158, "GetFilter2_4OutSelect4", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFilter2_4OutSelect4))},
    {159, "SetFilter2_4OutSelect4", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFilter2_4OutSelect4))},
    {160, "GetFilter2_4InSelect2", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFilter2_4InSelect2))},
    {161, "SetFilter2_4InSelect2", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFilter2_4InSelect2))},
    {162, "GetFilter1_3OutSelect1", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFilter1_3OutSelect1))},
    {163, "SetFilter1_3OutSelect1", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFilter1_3OutSelect1))},
    {164, "GetFilter1_3InSelect3", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetFilter1_3InSelect3))},
    {165, "SetFilter1_3InSelect3", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetFilter1_3InSelect3))},
    {166, "GetLO2RFHighbandSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2RFHighbandSelect))},
    {167, "SetLO2RFHighbandSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2RFHighbandSelect))},
    {168, "GetLO1RfOutput", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetLO1RfOutput))},
    {169, "SetLO1RfOutput", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetLO1RfOutput))},
    {170, "GetLO1RFLowbandSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1RFLowbandSelect))},
    {171, "SetLO1RFLowbandSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1RFLowbandSelect))},
    {172, "GetRFLowPathSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetRFLowPathSelect))},
    {173, "SetRFLowPathSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetRFLowPathSelect))},
    {174, "GetMEAmpSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMEAmpSelect))},
    {175, "SetMEAmpSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMEAmpSelect))},
    {176, "GetBridgeSwitchSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetBridgeSwitchSelect))},
    {177, "SetBridgeSwitchSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetBridgeSwitchSelect))},
    {178, "GetInputSwitchSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetInputSwitchSelect))},
    {179, "SetInputSwitchSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetInputSwitchSelect))},
    {180, "StartLO1VcoReadback", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::StartLO1VcoReadback))},
    {181, "GetLO1VcoReadback", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)()>(&RFControlBase::GetLO1VcoReadback))},
    {182, "GetPRBSOutputDisable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetPRBSOutputDisable))},
    {183, "SetPRBSOutputDisable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetPRBSOutputDisable))},
    {184, "GetPRBSHiResEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetPRBSHiResEnable))},
    {185, "SetPRBSHiResEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetPRBSHiResEnable))},
    {186, "GetPRBSEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetPRBSEnable))},
    {187, "SetPRBSEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetPRBSEnable))},
    {188, "GetNorm125MHzSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNorm125MHzSelect))},
    {189, "SetNorm125MHzSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNorm125MHzSelect))},
    {190, "GetNorm10MHzEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNorm10MHzEnable))},
    {191, "SetNorm10MHzEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNorm10MHzEnable))},
    {192, "GetInternalReferenceOut", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetInternalReferenceOut))},
    {193, "SetInternalReferenceOut", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetInternalReferenceOut))},
    {194, "GetNormPRBSReset", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetNormPRBSReset))},
    {195, "SetNormPRBSReset", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetNormPRBSReset))},
    {196, "SetSPITimeout", VtableSlot(static_cast<void (RFControlBase::*)(std::uint16_t)>(&RFControlBase::SetSPITimeout))},
    {197, "GetFPGaTimeStamp", VtableSlot(static_cast<std::uint64_t (RFControlBase::*)()>(&RFControlBase::GetFPGaTimeStamp))},
    {198, "GetFrameID", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)()>(&RFControlBase::GetFrameID))},
    {199, "CheckIfBusyGPIF", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::CheckIfBusyGPIF))},
    {200, "GetDigitalPathDelaySamples", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetDigitalPathDelaySamples))},
    {201, "GetSelGps1PpsMode", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetSelGps1PpsMode))},
    {202, "SetSelGps1PpsMode", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetSelGps1PpsMode))},
    {203, "GetTriggerMode", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetTriggerMode))},
    {204, "SetTriggerMode", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SetTriggerMode))},
    {205, "SetIFPowerComputation", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetIFPowerComputation))},
    {206, "GetIFPowerComputation", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetIFPowerComputation))},
    {207, "SetTriggerTransition", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SetTriggerTransition))},
    {208, "GetTriggerTransition", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetTriggerTransition))},
    {209, "SetTriggerSource", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SetTriggerSource))},
    {210, "GetTriggerSource", VtableSlot(static_cast<unsigned (RFControlBase::*)()>(&RFControlBase::GetTriggerSource))},
    {211, "Set1PPsEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::Set1PPsEnable))},
    {212, "Get1PPsEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::Get1PPsEnable))},
    {213, "SetDataInv", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetDataInv))},
    {214, "GetDataInv", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetDataInv))},
    {215, "GetIFADC", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetIFADC))},
    {216, "GetMonitorADC1", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetMonitorADC1))},
    {217, "GetMonitorADC2", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetMonitorADC2))},
    {218, "GetMonitorADC3", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetMonitorADC3))},
    {219, "GetMonitorADC4", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetMonitorADC4))},
    {220, "GetMonitorADC5", VtableSlot(static_cast<iADC* (RFControlBase::*)()>(&RFControlBase::GetMonitorADC5))},
    {221, "GetTempSensor", VtableSlot(static_cast<iTempSense* (RFControlBase::*)()>(&RFControlBase::GetTempSensor))},
    {222, "GetTempSensor2", VtableSlot(static_cast<iTempSense* (RFControlBase::*)()>(&RFControlBase::GetTempSensor2))},
    {223, "GetRefOscDAC", VtableSlot(static_cast<iDAC* (RFControlBase::*)()>(&RFControlBase::GetRefOscDAC))},
    {224, "GetAuxDAC1", VtableSlot(static_cast<iDAC* (RFControlBase::*)()>(&RFControlBase::GetAuxDAC1))},
    {225, "GetAuxDAC2", VtableSlot(static_cast<iDAC* (RFControlBase::*)()>(&RFControlBase::GetAuxDAC2))},
    {226, "GetLO1", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetLO1))},
    {227, "GetLO1ClockSynth", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetLO1ClockSynth))},
    {228, "GetLO1Pll", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetLO1Pll))},
    {229, "GetLO2", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetLO2))},
    {230, "GetTGLO", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetTGLO))},
    {231, "GetIFGain", VtableSlot(static_cast<iGain* (RFControlBase::*)()>(&RFControlBase::GetIFGain))},
    {232, "GetLFGain", VtableSlot(static_cast<iGain* (RFControlBase::*)()>(&RFControlBase::GetLFGain))},
    {233, "GetIFAttenuator", VtableSlot(static_cast<iAttenuator* (RFControlBase::*)()>(&RFControlBase::GetIFAttenuator))},
    {234, "GetRFAttenuator", VtableSlot(static_cast<iAttenuator* (RFControlBase::*)()>(&RFControlBase::GetRFAttenuator))},
    {235, "GetRFAttenuator2", VtableSlot(static_cast<iAttenuator* (RFControlBase::*)()>(&RFControlBase::GetRFAttenuator2))},
    {236, "GetStepAttenuator", VtableSlot(static_cast<iAttenuator* (RFControlBase::*)()>(&RFControlBase::GetStepAttenuator))},
    {237, "GetVoltageMonitor", VtableSlot(static_cast<iVoltSense* (RFControlBase::*)()>(&RFControlBase::GetVoltageMonitor))},
    {238, "GetClockGenerator", VtableSlot(static_cast<iCGen* (RFControlBase::*)()>(&RFControlBase::GetClockGenerator))},
    {239, "GetExternalSigGen", VtableSlot(static_cast<iLO* (RFControlBase::*)()>(&RFControlBase::GetExternalSigGen))},
    {240, "PauseMicroseconds", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::PauseMicroseconds))},
    {241, "ResetSyncTimer", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::ResetSyncTimer))},
    {242, "SynchronizedSleep", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::SynchronizedSleep))},
    {243, "SetLO2Band", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO2Band))},
    {244, "GetLO2Band", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO2Band))},
    {245, "SetLO1Clock2Disable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1Clock2Disable))},
    {246, "GetLO1Clock2Disable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1Clock2Disable))},
    {247, "SetLO1ClockInHighFreqPathSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1ClockInHighFreqPathSelect))},
    {248, "GetLO1ClockInHighFreqPathSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1ClockInHighFreqPathSelect))},
    {249, "SetLO1OutFilteredPathSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1OutFilteredPathSelect))},
    {250, "GetLO1OutFilteredPathSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1OutFilteredPathSelect))},
    {251, "SetLO1OutMFCPathSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetLO1OutMFCPathSelect))},
    {252, "GetLO1OutMFCPathSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetLO1OutMFCPathSelect))},
    {253, "GetMFCBoardRevision", VtableSlot(static_cast<MfcBoardRevision (RFControlBase::*)()>(&RFControlBase::GetMFCBoardRevision))},
    {254, "ProbeMFC18GHzModulePresent", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::ProbeMFC18GHzModulePresent))},
    {255, "GetMFCFPGAVersion", VtableSlot(static_cast<double (RFControlBase::*)()>(&RFControlBase::GetMFCFPGAVersion))},
    {256, "SetMFCHighBandPath", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCHighBandPath))},
    {257, "GetMFCHighBandPath", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCHighBandPath))},
    {258, "SetMFCPowerSuppliesEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCPowerSuppliesEnable))},
    {259, "GetMFCPowerSuppliesEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCPowerSuppliesEnable))},
    {260, "SetMFC10dBEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool, bool)>(&RFControlBase::SetMFC10dBEnable))},
    {261, "GetMFC10dBEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFC10dBEnable))},
    {262, "SetMFC10dBAttenuator", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFC10dBAttenuator))},
    {263, "GetMFC10dBAttenuator", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFC10dBAttenuator))},
    {264, "SetMFC10dBAttenuatorAlt", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFC10dBAttenuatorAlt))},
    {265, "GetMFC10dBAttenuatorAlt", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFC10dBAttenuatorAlt))},
    {266, "SetMFCHighBandSelect", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCHighBandSelect))},
    {267, "GetMFCHighBandSelect", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCHighBandSelect))},
    {268, "SetMFCPreampEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCPreampEnable))},
    {269, "GetMFCPreampEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCPreampEnable))},
    {270, "SetMFCMEAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCMEAmpEnable))},
    {271, "GetMFCMEAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCMEAmpEnable))},
    {272, "SetMFCLOAmpEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCLOAmpEnable))},
    {273, "GetMFCLOAmpEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCLOAmpEnable))},
    {274, "SetMFC20dBSwitchEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFC20dBSwitchEnable))},
    {275, "GetMFC20dBSwitchEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFC20dBSwitchEnable))},
    {276, "SetMFCPreampSwitchEnable", VtableSlot(static_cast<void (RFControlBase::*)(bool)>(&RFControlBase::SetMFCPreampSwitchEnable))},
    {277, "GetMFCPreampSwitchEnable", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::GetMFCPreampSwitchEnable))},
    {278, "SetMFC20dBThruPreampSwitchOut", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMFC20dBThruPreampSwitchOut))},
    {279, "GetMFC20dBThruPreampSwitchOut", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMFC20dBThruPreampSwitchOut))},
    {280, "SetMFC20dBThruPreampPath", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMFC20dBThruPreampPath))},
    {281, "GetMFC20dBThruPreampPath", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMFC20dBThruPreampPath))},
    {282, "SetMFCRFAttenuatorLevel", VtableSlot(static_cast<void (RFControlBase::*)(double)>(&RFControlBase::SetMFCRFAttenuatorLevel))},
    {283, "GetMFCRFAttenuatorLevel", VtableSlot(static_cast<double (RFControlBase::*)()>(&RFControlBase::GetMFCRFAttenuatorLevel))},
    {284, "SetMfcPreselectorPath", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMfcPreselectorPath))},
    {285, "GetMfcPreselectorPath", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMfcPreselectorPath))},
    {286, "SetMFCMidEngineAmpFilterBandSelect", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMFCMidEngineAmpFilterBandSelect))},
    {287, "GetMFCMidEngineAmpFilterBandSelect", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMFCMidEngineAmpFilterBandSelect))},
    {288, "SetMfcLO1BandPath", VtableSlot(static_cast<void (RFControlBase::*)(int, int)>(&RFControlBase::SetMfcLO1BandPath))},
    {289, "SetMfcLO1InputBandPath", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMfcLO1InputBandPath))},
    {290, "BuildMfcLO1InputBandPathRegValue", VtableSlot(static_cast<void (RFControlBase::*)(int, std::uint32_t*)>(&RFControlBase::BuildMfcLO1InputBandPathRegValue))},
    {291, "GetMfcLO1InputBandPath", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMfcLO1InputBandPath))},
    {292, "SetMfcLO1X2BandPath", VtableSlot(static_cast<void (RFControlBase::*)(int)>(&RFControlBase::SetMfcLO1X2BandPath))},
    {293, "BuildMfcLO1X2BandPathRegValues", VtableSlot(static_cast<void (RFControlBase::*)(int, std::uint32_t*, std::uint32_t*)>(&RFControlBase::BuildMfcLO1X2BandPathRegValues))},
    {294, "GetMfcLO1X2BandPath", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::GetMfcLO1X2BandPath))},
    {295, "SetMFCLOControlDAC", VtableSlot(static_cast<void (RFControlBase::*)(std::uint16_t)>(&RFControlBase::SetMFCLOControlDAC))},
    {296, "ReservedSlot296", VtableSlot(static_cast<int (RFControlBase::*)()>(&RFControlBase::ReservedSlot296))},
    {297, "GetMfcBandInfo", VtableSlot(static_cast<bool (RFControlBase::*)(std::int32_t, std::int32_t*, std::uint8_t*)>(&RFControlBase::GetMfcBandInfo))},
    {298, "SetFrameDescriptor", VtableSlot(static_cast<void (RFControlBase::*)(std::uint16_t)>(&RFControlBase::SetFrameDescriptor))},
    {299, "GetControlRegisters", VtableSlot(static_cast<cControlRegisters* (RFControlBase::*)()>(&RFControlBase::GetControlRegisters))},
    {300, "openTransaction", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::openTransaction))},
    {301, "closeTransaction", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::closeTransaction))},
    {302, "discardTransaction", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::discardTransaction))},
    {303, "readRegister", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)(unsigned)>(&RFControlBase::readRegister))},
    {304, "readRegisters", VtableSlot(static_cast<bool (RFControlBase::*)(RegisterEntry*, std::int32_t, bool)>(&RFControlBase::readRegisters))},
    {305, "writeRegister", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, unsigned)>(&RFControlBase::writeRegister))},
    {306, "readRegisterField", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)(unsigned, const FieldDescriptor*)>(&RFControlBase::readRegisterField))},
    {307, "writeRegisterField", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, const FieldDescriptor*, unsigned)>(&RFControlBase::writeRegisterField))},
    {308, "spiWriteRegisters", VtableSlot(static_cast<void (RFControlBase::*)(std::uint8_t, std::uint16_t, const std::vector<std::uint32_t>&)>(&RFControlBase::spiWriteRegisters))},
    {309, "WriteScratchPadDouble", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, double)>(&RFControlBase::WriteScratchPadDouble))},
    {310, "ReadScratchPadDouble", VtableSlot(static_cast<double (RFControlBase::*)(unsigned)>(&RFControlBase::ReadScratchPadDouble))},
    {311, "WriteScratchPadU16", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, unsigned)>(&RFControlBase::WriteScratchPadU16))},
    {312, "ReadScratchPadU16", VtableSlot(static_cast<std::uint16_t (RFControlBase::*)(unsigned)>(&RFControlBase::ReadScratchPadU16))},
    {313, "WriteTestRegister", VtableSlot(static_cast<void (RFControlBase::*)(unsigned)>(&RFControlBase::WriteTestRegister))},
    {314, "ReadTestRegister", VtableSlot(static_cast<std::uint32_t (RFControlBase::*)()>(&RFControlBase::ReadTestRegister))},
    {315, "ReadTemp", VtableSlot(static_cast<double (RFControlBase::*)()>(&RFControlBase::ReadTemp))},
    {316, "IsSPIReadbackEnabled", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::IsSPIReadbackEnabled))},
    {317, "SaveFX3Log", VtableSlot(static_cast<bool (RFControlBase::*)()>(&RFControlBase::SaveFX3Log))},
    {318, "WriteScratchPadDoubleQueue", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, double)>(&RFControlBase::WriteScratchPadDoubleQueue))},
    {319, "WriteScratchPadU16Queue", VtableSlot(static_cast<void (RFControlBase::*)(unsigned, unsigned)>(&RFControlBase::WriteScratchPadU16Queue))},
    {320, "ClearScratchPadQueue", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::ClearScratchPadQueue))},
    {321, "CommitScratchPadQueue", VtableSlot(static_cast<void (RFControlBase::*)()>(&RFControlBase::CommitScratchPadQueue))},
  };
  // The class's own slot count goes in with the rows. When the table grows, kSlotCount and the
  // list have to be changed together.
  ExpectSlots(cases, RFControlBase::kSlotCount);
}

// One statement for each of the 321 slots, in slot order, so a slot without a call is easy to find
// by reading this beside the table above. Where a setter comes before its getter, it is given true
// or 1 and the getter must still give its fixed answer. Where the table has the getter first, the
// setter is simply called and must return. The name streamed into each expectation identifies the
// operation, since hundreds of them share this one test.
TEST(RFControlBase, BaseBodiesDoNothingOrAnswerTheirFixedValue) {
  // spiWriteRegisters takes its words by reference, so it cannot be given a null pointer as the
  // other operations are. It gets a real list of three words.
  const std::vector<std::uint32_t> kWords{1u, 2u, 3u};
  // A plain RFControlBase can be created because no operation is pure virtual. Making one pure
  // would stop this line from compiling, and would oblige derived classes to implement it. With no
  // derived class involved, each call below runs the base body itself.
  RFControlBase base;
  // Family 1 is passed in, but it has no influence on the answers that follow; the platform type
  // next is the same fixed value for any family.
  base.InitializeFamily(static_cast<unsigned>(1));
  // 3 is the base's own answer, not 0 like most of the numeric getters. Code that tells platforms
  // apart by this number sees 3 from a class that does not override it. Both sides are cast to
  // long long here and below so that int, unsigned and enum results are compared as one signed
  // type, without mixed-sign comparisons.
  EXPECT_EQ(static_cast<long long>(base.GetPlatformType()), static_cast<long long>(3)) << "GetPlatformType";
  // There is no result to check. The call has to be harmless on an object that has no hardware
  // behind it.
  base.PowerDownRFPaths();
  // The result is a std::uint8_t, which the test library would print as a character. The cast to
  // long long makes a failure show a number.
  EXPECT_EQ(static_cast<long long>(base.GetPCBRevision()), static_cast<long long>(0)) << "GetPCBRevision";
  EXPECT_EQ(static_cast<long long>(base.GetFX3Version()), static_cast<long long>(0)) << "GetFX3Version";
  // The three module queries agree with each other: no interface, no module, and so not the 18 GHz
  // one. A derived class that overrides one of them should keep the set consistent, because the
  // others go on answering false.
  EXPECT_EQ(base.IsMFCInterfacePresent(), false) << "IsMFCInterfacePresent";
  EXPECT_EQ(base.IsMFCPresent(), false) << "IsMFCPresent";
  EXPECT_EQ(base.IsMFC18GHzModule(), false) << "IsMFC18GHzModule";
  // -1 rather than 0, so the base's answer stays apart from an architecture numbered 0. The signed
  // return type matters here: the long long comparison keeps the -1 as it is.
  EXPECT_EQ(static_cast<long long>(base.GetLOArchitecture()), static_cast<long long>(-1)) << "GetLOArchitecture";
  EXPECT_EQ(static_cast<long long>(base.GetProjectCode()), static_cast<long long>(0)) << "GetProjectCode";
  // The Query form gives the same 0 as GetPCBRevision above but returns unsigned instead of
  // std::uint8_t. They are separate slots, 11 and 4, and overriding one leaves the other at its
  // base answer.
  EXPECT_EQ(static_cast<long long>(base.QueryPCBRevision()), static_cast<long long>(0)) << "QueryPCBRevision";
  EXPECT_EQ(base.Is3GHzBoard(), false) << "Is3GHzBoard";
  EXPECT_EQ(base.IsTGPresent(), false) << "IsTGPresent";
  // Major and minor firmware revision are two slots, so a derived class has to override both to
  // report a full version. With neither overridden the version reads as 0.0.
  EXPECT_EQ(static_cast<long long>(base.GetFWMajorRev()), static_cast<long long>(0)) << "GetFWMajorRev";
  EXPECT_EQ(static_cast<long long>(base.GetFWMinorRev()), static_cast<long long>(0)) << "GetFWMinorRev";
  // A 64-bit serial is returned by value. The cast to signed long long loses nothing for the
  // expected 0.
  EXPECT_EQ(static_cast<long long>(base.GetFPGASerial()), static_cast<long long>(0)) << "GetFPGASerial";
  EXPECT_EQ(static_cast<long long>(base.QueryFX3Version()), static_cast<long long>(0)) << "QueryFX3Version";
  // False agrees with the revision of 0 reported by GetPCBRevision, but the two are separate
  // virtual functions. A derived class that overrides only the revision still gets false here
  // unless this base body consults it, which the test does not require.
  EXPECT_EQ(base.IsPCBRevisionAbove2(), false) << "IsPCBRevisionAbove2";
  EXPECT_EQ(base.IsFirmwareFlag238Set(), false) << "IsFirmwareFlag238Set";
  EXPECT_EQ(base.IsMFCModel(), false) << "IsMFCModel";
  // No wait has taken place, and the answer is false with a mask of 0. A caller that reads the
  // result without having waited gets "not locked" rather than a success.
  EXPECT_EQ(base.GetLastLockWaitResult(), false) << "GetLastLockWaitResult";
  EXPECT_EQ(static_cast<long long>(base.GetLastLockWaitMask()), static_cast<long long>(0)) << "GetLastLockWaitMask";
  // true is passed because it differs from the fixed answer. If the base stored the value, the
  // getter below would give true and fail; with false as the argument, storing and ignoring could
  // not be told apart. The same holds for the other setters that come before their getters.
  base.SetExtRefSelect(true);
  EXPECT_EQ(base.GetExtRefSelect(), false) << "GetExtRefSelect";
  EXPECT_EQ(base.TGLocked(), false) << "TGLocked";
  EXPECT_EQ(base.LO2Locked(), false) << "LO2Locked";
  // The arguments select the two-parameter overload in slot 27; the call without arguments after
  // it reaches slot 28. Both answer false, so a class that overrides only one form reports no lock
  // through the other. In C++ overriding one overload also hides the other name when called
  // through the derived type.
  EXPECT_EQ(base.LO1Locked(true, true), false) << "LO1Locked";
  EXPECT_EQ(base.LO1Locked(), false) << "LO1Locked";
  EXPECT_EQ(base.LO1VcoLocked(), false) << "LO1VcoLocked";
  // The current and the sticky lock state have a slot each, for the reference clock and again for
  // the LO1 clock. All four are false here, so code that waits for a lock on the bare base would
  // not see one.
  EXPECT_EQ(base.RefClkLocked(), false) << "RefClkLocked";
  EXPECT_EQ(base.RefClkLockedSticky(), false) << "RefClkLockedSticky";
  EXPECT_EQ(base.LO1ClockLocked(), false) << "LO1ClockLocked";
  EXPECT_EQ(base.LO1ClockLockedSticky(), false) << "LO1ClockLockedSticky";
  // Enabling a lock does not change what the lock queries above answer. The enable flags have
  // their own getters, and those stay false too.
  base.SetTGLockEn(true);
  EXPECT_EQ(base.GetTGLockEn(), false) << "GetTGLockEn";
  base.SetLO2LockEn(true);
  EXPECT_EQ(base.GetLO2LockEn(), false) << "GetLO2LockEn";
  base.SetLO1LockEn(true);
  EXPECT_EQ(base.GetLO1LockEn(), false) << "GetLO1LockEn";
  base.SetLO1ClockLockEn(true);
  EXPECT_EQ(base.GetLO1ClockLockEn(), false) << "GetLO1ClockLockEn";
  base.SetRefClkLockEn(true);
  EXPECT_EQ(base.GetRefClkLockEn(), false) << "GetRefClkLockEn";
  // This setter has no matching getter in the table, so returning is all that can be asked of it.
  // The next two calls belong to a different group.
  base.SetLO1ClockEnable(true);
  // Overflow and done are both false, before and regardless of the start request below. Code that
  // polls the done flag on the base never sees a count finish, so such a loop needs a limit of its
  // own.
  EXPECT_EQ(base.GetReferenceCountOverflow(), false) << "GetReferenceCountOverflow";
  EXPECT_EQ(base.GetReferenceCountDone(), false) << "GetReferenceCountDone";
  // The start request is not kept: the getter stays false, as does the enable flag after it. Start
  // and enable are separate slots with a getter each.
  base.SetReferenceCountStart(true);
  EXPECT_EQ(base.GetReferenceCountStart(), false) << "GetReferenceCountStart";
  base.SetReferenceCountEnable(true);
  EXPECT_EQ(base.GetReferenceCountEnable(), false) << "GetReferenceCountEnable";
  // Output and power of the 28 volt supply are separate pairs, four slots in all. Neither request
  // is remembered, so the base reports the supply as off whatever was asked.
  base.Set28VoltOutputEnable(true);
  EXPECT_EQ(base.Get28VoltOutputEnable(), false) << "Get28VoltOutputEnable";
  base.Set28VoltPowerEnable(true);
  EXPECT_EQ(base.Get28VoltPowerEnable(), false) << "Get28VoltPowerEnable";
  // A null result pointer is passed on purpose: the base must return -1 without writing through
  // it. An override that stores its result has different needs, so this call says nothing about
  // passing null to a real device.
  EXPECT_EQ(static_cast<long long>(base.GetControlLine(static_cast<unsigned>(1), nullptr)), static_cast<long long>(-1)) << "GetControlLine";
  // The count is 1 while both arrays are null. With a count of 0 even a body that walked the
  // arrays would get through; with 1 it would read through a null pointer. So the line shows that
  // the base answers before looking at its arguments.
  EXPECT_EQ(static_cast<long long>(base.GetControlLines(nullptr, nullptr, static_cast<unsigned>(1))), static_cast<long long>(-1)) << "GetControlLines";
  // Writing answers -1 just as reading does, so a caller that checks the status learns from either
  // direction that the base did not return 0.
  EXPECT_EQ(static_cast<long long>(base.SetControlLine(static_cast<unsigned>(1), static_cast<unsigned>(1))), static_cast<long long>(-1)) << "SetControlLine";
  // The same probe as for the list read: null arrays with a count of 1. That makes all four
  // control-line operations consistent, single or list, read or write.
  EXPECT_EQ(static_cast<long long>(base.SetControlLines(nullptr, nullptr, static_cast<unsigned>(1))), static_cast<long long>(-1)) << "SetControlLines";
  // From here to the low-frequency path enable, setters and getters alternate in pairs. Each
  // getter follows its own setter directly, so a failure points to that pair and not to something
  // set earlier.
  base.SetLFAmpEnable(true);
  EXPECT_EQ(base.GetLFAmpEnable(), false) << "GetLFAmpEnable";
  base.SetHBAmpEnable(true);
  EXPECT_EQ(base.GetHBAmpEnable(), false) << "GetHBAmpEnable";
  base.SetMEAmpEnable(true);
  EXPECT_EQ(base.GetMEAmpEnable(), false) << "GetMEAmpEnable";
  base.SetPreampEnable(true);
  EXPECT_EQ(base.GetPreampEnable(), false) << "GetPreampEnable";
  base.SetInputEnable(true);
  EXPECT_EQ(base.GetInputEnable(), false) << "GetInputEnable";
  // The preamp has an enable and a select, in separate slots with very similar names. Swapping the
  // two in a derived class would still compile, since both take a bool; the names in the slot
  // table are what keep them apart.
  base.SetPreampSelect(true);
  EXPECT_EQ(base.GetPreampSelect(), false) << "GetPreampSelect";
  base.SetNrmSourceSelect(true);
  EXPECT_EQ(base.GetNrmSourceSelect(), false) << "GetNrmSourceSelect";
  base.SetNrmSourceEnable(true);
  EXPECT_EQ(base.GetNrmSourceEnable(), false) << "GetNrmSourceEnable";
  // Select and enable of the 20 dB attenuator are again two pairs with the same signatures. The
  // base keeps neither, so reading back false does not mean that a request was refused by
  // hardware.
  base.Set20dBAttenSelect(true);
  EXPECT_EQ(base.Get20dBAttenSelect(), false) << "Get20dBAttenSelect";
  base.Set20dBAttenEnable(true);
  EXPECT_EQ(base.Get20dBAttenEnable(), false) << "Get20dBAttenEnable";
  // The 5 V and 3.3 V enables are independent pairs. Asking for both leaves both getters at false.
  base.Set5VEn(true);
  EXPECT_EQ(base.Get5VEn(), false) << "Get5VEn";
  base.Set3_3VEn(true);
  EXPECT_EQ(base.Get3_3VEn(), false) << "Get3_3VEn";
  base.SetLFPathPowerUp(true);
  EXPECT_EQ(base.GetLFPathPowerUp(), false) << "GetLFPathPowerUp";
  base.SetLFPathEnable(true);
  EXPECT_EQ(base.GetLFPathEnable(), false) << "GetLFPathEnable";
  // Slot 87 clears a flag that the base does not have, so it can be called with no band selected
  // beforehand. In RF control the same operation makes the next module band switch the high-band
  // path on again.
  base.ClearMFCBandActive();
  // std::int32_t selects slot 88. The two band selects differ in parameter type alone, so the cast
  // decides which function runs; a plain literal 1 would come here as well.
  base.SetFreqBandSelect(static_cast<std::int32_t>(1));
  // Without this cast the call would go to the overload above and slot 89 would not be run at all.
  base.SetFreqBandSelect(static_cast<std::uint8_t>(1));
  // One getter follows both setters. It answers 0 although band 1 was selected through each
  // overload, so neither of them left anything behind.
  EXPECT_EQ(static_cast<long long>(base.GetFreqBandSelect()), static_cast<long long>(0)) << "GetFreqBandSelect";
  // This flag has inverted sense: true asks for the reference to be disabled. The base's false
  // therefore reads as "not disabled", unlike the enable getters around it, where false reads as
  // "off".
  base.SetDisableRefToLO1(true);
  EXPECT_EQ(base.GetDisableRefToLO1(), false) << "GetDisableRefToLO1";
  base.SetFirstMixerEnable(true);
  EXPECT_EQ(base.GetFirstMixerEnable(), false) << "GetFirstMixerEnable";
  base.SetFirstIFSelect(true);
  EXPECT_EQ(base.GetFirstIFSelect(), false) << "GetFirstIFSelect";
  // Output enable and power of LO1 are separate slots, and the synthesizer enable further down is
  // a third. None affects another in the base, so the three getters answer false independently.
  base.SetLO1OutEnable(true);
  EXPECT_EQ(base.GetLO1OutEnable(), false) << "GetLO1OutEnable";
  base.SetLO1Power(true);
  EXPECT_EQ(base.GetLO1Power(), false) << "GetLO1Power";
  // Mode, path enable and path select of the IF stage all take a bool and stay false. The path
  // select comes later, after the LO2 and second mixer pairs, because the statements keep to slot
  // order and not to subject.
  base.SetIFPowerMode(true);
  EXPECT_EQ(base.GetIFPowerMode(), false) << "GetIFPowerMode";
  base.SetIFPathEnable(true);
  EXPECT_EQ(base.GetIFPathEnable(), false) << "GetIFPathEnable";
  base.SetLO2Enable(true);
  EXPECT_EQ(base.GetLO2Enable(), false) << "GetLO2Enable";
  base.SetSecondMixerEnable(true);
  EXPECT_EQ(base.GetSecondMixerEnable(), false) << "GetSecondMixerEnable";
  base.SetIFPathSelect(true);
  EXPECT_EQ(base.GetIFPathSelect(), false) << "GetIFPathSelect";
  base.SetHighIFEnable(true);
  EXPECT_EQ(base.GetHighIFEnable(), false) << "GetHighIFEnable";
  base.SetLowIFEnable(true);
  EXPECT_EQ(base.GetLowIFEnable(), false) << "GetLowIFEnable";
  base.SetLO1SynthEnable(true);
  EXPECT_EQ(base.GetLO1SynthEnable(), false) << "GetLO1SynthEnable";
  // From here the table often has the getter ahead of its setter, and the calls follow it. Such a
  // getter is checked on an object that has not had that setter called, and the setter after it
  // only has to return. Keep this in mind when reordering: moving the setter up would turn the
  // line into a check that nothing is stored.
  EXPECT_EQ(base.GetLO2LowFreqPowerEnable(), false) << "GetLO2LowFreqPowerEnable";
  base.SetLO2LowFreqPowerEnable(true);
  EXPECT_EQ(base.GetIFAmp3Enable(), false) << "GetIFAmp3Enable";
  base.SetIFAmp3Enable(true);
  EXPECT_EQ(base.GetLO2HighFreqPowerEnable(), false) << "GetLO2HighFreqPowerEnable";
  base.SetLO2HighFreqPowerEnable(true);
  // The two IF amplifier pairs go back to setter first. IFAmpEnable is a different operation from
  // IFAmp3Enable above, with its own slots, 123 and 124.
  base.SetIFAmpEnable(true);
  EXPECT_EQ(base.GetIFAmpEnable(), false) << "GetIFAmpEnable";
  base.SetIFAmpLowPowerMode(true);
  EXPECT_EQ(base.GetIFAmpLowPowerMode(), false) << "GetIFAmpLowPowerMode";
  // The two narrow filter switches have opposite sense: the input select is true for narrow, the
  // output select true for wide. The base answers false to both, which taken by name is wide at
  // the input and narrow at the output, so these answers should not be read as a usable filter
  // setting.
  EXPECT_EQ(base.GetNarrowIFFilterInputSelectNarrow(), false) << "GetNarrowIFFilterInputSelectNarrow";
  base.SetNarrowIFFilterInputSelectNarrow(true);
  EXPECT_EQ(base.GetNarrowIFFilterOutputSelectWide(), false) << "GetNarrowIFFilterOutputSelectWide";
  base.SetNarrowIFFilterOutputSelectWide(true);
  EXPECT_EQ(base.GetMFCIFSW2SelectMFC(), false) << "GetMFCIFSW2SelectMFC";
  base.SetMFCIFSW2SelectMFC(true);
  EXPECT_EQ(base.GetTGBandHighbandSelect(), false) << "GetTGBandHighbandSelect";
  base.SetTGBandHighbandSelect(true);
  // The getter returns bool but the setter takes an int, so the pair is not symmetrical. A derived
  // class that declares the setter with a bool would add a new function instead of overriding this
  // one, and calls through the base would still come here.
  EXPECT_EQ(base.GetTGMBHBSourceHighbandSelect(), false) << "GetTGMBHBSourceHighbandSelect";
  base.SetTGMBHBSourceHighbandSelect(static_cast<int>(1));
  // 2 is the fixed answer for the bridge select, one of the few that are neither 0 nor false. An
  // override that falls back to the base for an unsupported board passes this 2 on to its caller.
  EXPECT_EQ(static_cast<long long>(base.GetTGBridgeSelect()), static_cast<long long>(2)) << "GetTGBridgeSelect";
  base.SetTGBridgeSelect(static_cast<unsigned>(1));
  // Here too the types differ: the getter returns bool and the setter takes unsigned. The override
  // keyword in a derived class catches a mismatch that would otherwise go unnoticed.
  EXPECT_EQ(base.GetTGBridgeEnable(), false) << "GetTGBridgeEnable";
  base.SetTGBridgeEnable(static_cast<unsigned>(1));
  EXPECT_EQ(base.GetNarrowTGLoopBWFilterEnable(), false) << "GetNarrowTGLoopBWFilterEnable";
  base.SetNarrowTGLoopBWFilterEnable(true);
  EXPECT_EQ(base.GetTGCrossover(), false) << "GetTGCrossover";
  base.SetTGCrossover(true);
  // State and enable are separate getters, slots 145 and 146, but there is just one setter for
  // them, slot 147. In the base both are false; a derived class has to override both to keep them
  // in step.
  EXPECT_EQ(base.GetTGEnableState(), false) << "GetTGEnableState";
  EXPECT_EQ(base.GetTGEnable(), false) << "GetTGEnable";
  base.SetTGEnable(true);
  // Starting a readback and fetching it are two calls in this order. The base starts nothing, so
  // the fetch gives 0 at once instead of waiting for a result.
  base.StartTGVcoReadback();
  EXPECT_EQ(static_cast<long long>(base.GetTGVcoReadback()), static_cast<long long>(0)) << "GetTGVcoReadback";
  // This pair has the setter first again, in the middle of a run of getter-first pairs. The order
  // in the table is fixed by slot number, not by a rule about pairs, so it cannot be tidied up.
  base.SetTGVNASelect(true);
  EXPECT_EQ(base.GetTGVNASelect(), false) << "GetTGVNASelect";
  EXPECT_EQ(base.GetLO1ClockBypass(), false) << "GetLO1ClockBypass";
  base.SetLO1ClockBypass(true);
  EXPECT_EQ(base.GetIF2LowSelect(), false) << "GetIF2LowSelect";
  base.SetIF2LowSelect(true);
  // The filter switches come as five pairs whose names differ by little more than digits and In or
  // Out. All take and return bool, so the compiler cannot notice a mix-up between them; slot
  // number and name in the table above have to be compared with care when one is changed.
  EXPECT_EQ(base.GetFilterSelect2_4(), false) << "GetFilterSelect2_4";
  base.SetFilterSelect2_4(true);
  EXPECT_EQ(base.GetFilter2_4OutSelect4(), false) << "GetFilter2_4OutSelect4";
  base.SetFilter2_4OutSelect4(true);
  EXPECT_EQ(base.GetFilter2_4InSelect2(), false) << "GetFilter2_4InSelect2";
  base.SetFilter2_4InSelect2(true);
  EXPECT_EQ(base.GetFilter1_3OutSelect1(), false) << "GetFilter1_3OutSelect1";
  base.SetFilter1_3OutSelect1(true);
  EXPECT_EQ(base.GetFilter1_3InSelect3(), false) << "GetFilter1_3InSelect3";
  base.SetFilter1_3InSelect3(true);
  EXPECT_EQ(base.GetLO2RFHighbandSelect(), false) << "GetLO2RFHighbandSelect";
  base.SetLO2RFHighbandSelect(true);
  // The getter returns unsigned while the setter after it takes an int. The answer is 0, checked
  // before the setter is called with 1.
  EXPECT_EQ(static_cast<long long>(base.GetLO1RfOutput()), static_cast<long long>(0)) << "GetLO1RfOutput";
  base.SetLO1RfOutput(static_cast<int>(1));
  EXPECT_EQ(base.GetLO1RFLowbandSelect(), false) << "GetLO1RFLowbandSelect";
  base.SetLO1RFLowbandSelect(true);
  EXPECT_EQ(base.GetRFLowPathSelect(), false) << "GetRFLowPathSelect";
  base.SetRFLowPathSelect(true);
  EXPECT_EQ(base.GetMEAmpSelect(), false) << "GetMEAmpSelect";
  base.SetMEAmpSelect(true);
  EXPECT_EQ(base.GetBridgeSwitchSelect(), false) << "GetBridgeSwitchSelect";
  base.SetBridgeSwitchSelect(true);
  EXPECT_EQ(base.GetInputSwitchSelect(), false) << "GetInputSwitchSelect";
  base.SetInputSwitchSelect(true);
  // The same pattern as for the tracking generator: start, then fetch. The two readbacks have
  // slots of their own, so overriding one of them leaves the other giving 0.
  base.StartLO1VcoReadback();
  EXPECT_EQ(static_cast<long long>(base.GetLO1VcoReadback()), static_cast<long long>(0)) << "GetLO1VcoReadback";
  // Another flag with inverted sense: the output disable is false here while the PRBS enable
  // further on is false as well. Taken together, the base says "not disabled" and "not enabled",
  // so code has to look at the enable to learn whether anything runs.
  EXPECT_EQ(base.GetPRBSOutputDisable(), false) << "GetPRBSOutputDisable";
  base.SetPRBSOutputDisable(true);
  EXPECT_EQ(base.GetPRBSHiResEnable(), false) << "GetPRBSHiResEnable";
  base.SetPRBSHiResEnable(true);
  EXPECT_EQ(base.GetPRBSEnable(), false) << "GetPRBSEnable";
  base.SetPRBSEnable(true);
  EXPECT_EQ(base.GetNorm125MHzSelect(), false) << "GetNorm125MHzSelect";
  base.SetNorm125MHzSelect(true);
  EXPECT_EQ(base.GetNorm10MHzEnable(), false) << "GetNorm10MHzEnable";
  base.SetNorm10MHzEnable(true);
  EXPECT_EQ(base.GetInternalReferenceOut(), false) << "GetInternalReferenceOut";
  base.SetInternalReferenceOut(true);
  EXPECT_EQ(base.GetNormPRBSReset(), false) << "GetNormPRBSReset";
  base.SetNormPRBSReset(true);
  // The timeout has no getter in the table. The parameter is a std::uint16_t, so larger values
  // would be narrowed by the caller before they reach any override.
  base.SetSPITimeout(static_cast<std::uint16_t>(1));
  // The time stamp is 64 bits wide and the frame number after it 32. Both are constant 0 in the
  // base, so code that waits for either to advance would wait without end on this class.
  EXPECT_EQ(static_cast<long long>(base.GetFPGaTimeStamp()), static_cast<long long>(0)) << "GetFPGaTimeStamp";
  EXPECT_EQ(static_cast<long long>(base.GetFrameID()), static_cast<long long>(0)) << "GetFrameID";
  // Not busy is the answer that lets a polling loop end at once, unlike the lock and count-done
  // queries, where false keeps a caller waiting.
  EXPECT_EQ(base.CheckIfBusyGPIF(), false) << "CheckIfBusyGPIF";
  EXPECT_EQ(static_cast<long long>(base.GetDigitalPathDelaySamples()), static_cast<long long>(0)) << "GetDigitalPathDelaySamples";
  EXPECT_EQ(base.GetSelGps1PpsMode(), false) << "GetSelGps1PpsMode";
  base.SetSelGps1PpsMode(true);
  // Checked before the setter runs, so 0 is the mode of an untouched object. The two trigger
  // settings below have the setter first instead.
  EXPECT_EQ(static_cast<long long>(base.GetTriggerMode()), static_cast<long long>(0)) << "GetTriggerMode";
  base.SetTriggerMode(static_cast<unsigned>(1));
  base.SetIFPowerComputation(true);
  EXPECT_EQ(base.GetIFPowerComputation(), false) << "GetIFPowerComputation";
  base.SetTriggerTransition(static_cast<unsigned>(1));
  // The answer of 1 is fixed and is not the argument coming back. The object has no field in which
  // the 1 passed above could be kept, as the size test at the end shows.
  EXPECT_EQ(static_cast<long long>(base.GetTriggerTransition()), static_cast<long long>(1)) << "GetTriggerTransition";
  base.SetTriggerSource(static_cast<unsigned>(1));
  // In contrast to the transition, the source stays 0 after being set to 1, so here the line also
  // shows that the argument is dropped.
  EXPECT_EQ(static_cast<long long>(base.GetTriggerSource()), static_cast<long long>(0)) << "GetTriggerSource";
  base.Set1PPsEnable(true);
  EXPECT_EQ(base.Get1PPsEnable(), false) << "Get1PPsEnable";
  base.SetDataInv(true);
  EXPECT_EQ(base.GetDataInv(), false) << "GetDataInv";
  // The next 25 slots hand out device parts, from converters to the external generator, and each
  // gives a null pointer. A caller holding just an RFControlBase pointer must therefore test the
  // result before using it. The base owns no such parts and creates none on demand.
  EXPECT_EQ(base.GetIFADC(), nullptr) << "GetIFADC";
  EXPECT_EQ(base.GetMonitorADC1(), nullptr) << "GetMonitorADC1";
  EXPECT_EQ(base.GetMonitorADC2(), nullptr) << "GetMonitorADC2";
  EXPECT_EQ(base.GetMonitorADC3(), nullptr) << "GetMonitorADC3";
  EXPECT_EQ(base.GetMonitorADC4(), nullptr) << "GetMonitorADC4";
  EXPECT_EQ(base.GetMonitorADC5(), nullptr) << "GetMonitorADC5";
  // A second sensor has its own slot, so a board with one sensor can override the first getter and
  // leave this one null. The numbered converters and the second RF attenuator follow the same
  // pattern.
  EXPECT_EQ(base.GetTempSensor(), nullptr) << "GetTempSensor";
  EXPECT_EQ(base.GetTempSensor2(), nullptr) << "GetTempSensor2";
  EXPECT_EQ(base.GetRefOscDAC(), nullptr) << "GetRefOscDAC";
  EXPECT_EQ(base.GetAuxDAC1(), nullptr) << "GetAuxDAC1";
  EXPECT_EQ(base.GetAuxDAC2(), nullptr) << "GetAuxDAC2";
  // LO1, its clock synthesizer and its PLL are separate getters that share the return type iLO.
  // Exchanging two of them would compile, so the slot and the name are the only guard.
  EXPECT_EQ(base.GetLO1(), nullptr) << "GetLO1";
  EXPECT_EQ(base.GetLO1ClockSynth(), nullptr) << "GetLO1ClockSynth";
  EXPECT_EQ(base.GetLO1Pll(), nullptr) << "GetLO1Pll";
  EXPECT_EQ(base.GetLO2(), nullptr) << "GetLO2";
  EXPECT_EQ(base.GetTGLO(), nullptr) << "GetTGLO";
  EXPECT_EQ(base.GetIFGain(), nullptr) << "GetIFGain";
  EXPECT_EQ(base.GetLFGain(), nullptr) << "GetLFGain";
  // Four attenuators share one type: IF, the first and second RF, and the step attenuator. Having
  // one does not imply having another, so each pointer needs its own null check.
  EXPECT_EQ(base.GetIFAttenuator(), nullptr) << "GetIFAttenuator";
  EXPECT_EQ(base.GetRFAttenuator(), nullptr) << "GetRFAttenuator";
  EXPECT_EQ(base.GetRFAttenuator2(), nullptr) << "GetRFAttenuator2";
  EXPECT_EQ(base.GetStepAttenuator(), nullptr) << "GetStepAttenuator";
  EXPECT_EQ(base.GetVoltageMonitor(), nullptr) << "GetVoltageMonitor";
  EXPECT_EQ(base.GetClockGenerator(), nullptr) << "GetClockGenerator";
  // The external generator also returns iLO, yet it sits apart from the other oscillators at slot
  // 239, after the voltage monitor and clock generator. It closes the group of part getters.
  EXPECT_EQ(base.GetExternalSigGen(), nullptr) << "GetExternalSigGen";
  // An argument of 1 keeps the test quick even if a body did wait. Elapsed time is not measured,
  // so the line only asks that the call returns; code must not count on the base for a real delay.
  base.PauseMicroseconds(static_cast<unsigned>(1));
  // The timer is reset before the synchronized sleep, the order in which a caller would use them.
  // Neither returns anything to check.
  base.ResetSyncTimer();
  base.SynchronizedSleep(static_cast<unsigned>(1));
  base.SetLO2Band(true);
  EXPECT_EQ(base.GetLO2Band(), false) << "GetLO2Band";
  base.SetLO1Clock2Disable(true);
  EXPECT_EQ(base.GetLO1Clock2Disable(), false) << "GetLO1Clock2Disable";
  base.SetLO1ClockInHighFreqPathSelect(true);
  EXPECT_EQ(base.GetLO1ClockInHighFreqPathSelect(), false) << "GetLO1ClockInHighFreqPathSelect";
  base.SetLO1OutFilteredPathSelect(true);
  EXPECT_EQ(base.GetLO1OutFilteredPathSelect(), false) << "GetLO1OutFilteredPathSelect";
  base.SetLO1OutMFCPathSelect(true);
  EXPECT_EQ(base.GetLO1OutMFCPathSelect(), false) << "GetLO1OutMFCPathSelect";
  // The expected value is the enumerator and not a number, so the test holds even if the
  // enumeration's values change. Unknown goes with the earlier answers that no module is present.
  EXPECT_EQ(static_cast<long long>(base.GetMFCBoardRevision()), static_cast<long long>(MfcBoardRevision_Unknown)) << "GetMFCBoardRevision";
  // Probing is a separate slot from IsMFC18GHzModule, and both answer false. A derived class may
  // override the probe without the other one changing.
  EXPECT_EQ(base.ProbeMFC18GHzModulePresent(), false) << "ProbeMFC18GHzModulePresent";
  // The version is a double. Comparing it exactly is right here because the expected 0.0 is a
  // constant and not the result of a calculation.
  EXPECT_EQ(base.GetMFCFPGAVersion(), 0.0) << "GetMFCFPGAVersion";
  // The band tests use this operation to switch the real path off directly. In the base it changes
  // nothing and the getter stays false.
  base.SetMFCHighBandPath(true);
  EXPECT_EQ(base.GetMFCHighBandPath(), false) << "GetMFCHighBandPath";
  base.SetMFCPowerSuppliesEnable(true);
  EXPECT_EQ(base.GetMFCPowerSuppliesEnable(), false) << "GetMFCPowerSuppliesEnable";
  // The setter takes two flags but a single getter follows, so just one bool can be read back.
  // Both arguments are true, so storing either of them would make the getter fail.
  base.SetMFC10dBEnable(true, true);
  EXPECT_EQ(base.GetMFC10dBEnable(), false) << "GetMFC10dBEnable";
  // The attenuator has a main and an alternative form, each with its own setter and getter. They
  // have the same signatures and are checked one after the other, so a failure names the form that
  // changed.
  base.SetMFC10dBAttenuator(true);
  EXPECT_EQ(base.GetMFC10dBAttenuator(), false) << "GetMFC10dBAttenuator";
  base.SetMFC10dBAttenuatorAlt(true);
  EXPECT_EQ(base.GetMFC10dBAttenuatorAlt(), false) << "GetMFC10dBAttenuatorAlt";
  base.SetMFCHighBandSelect(true);
  EXPECT_EQ(base.GetMFCHighBandSelect(), false) << "GetMFCHighBandSelect";
  base.SetMFCPreampEnable(true);
  EXPECT_EQ(base.GetMFCPreampEnable(), false) << "GetMFCPreampEnable";
  base.SetMFCMEAmpEnable(true);
  EXPECT_EQ(base.GetMFCMEAmpEnable(), false) << "GetMFCMEAmpEnable";
  base.SetMFCLOAmpEnable(true);
  EXPECT_EQ(base.GetMFCLOAmpEnable(), false) << "GetMFCLOAmpEnable";
  base.SetMFC20dBSwitchEnable(true);
  EXPECT_EQ(base.GetMFC20dBSwitchEnable(), false) << "GetMFC20dBSwitchEnable";
  // The preamp switch enable is a different operation from the preamp enable above it. The
  // module's amplifiers and switches are set one at a time, and the base ties none of them
  // together.
  base.SetMFCPreampSwitchEnable(true);
  EXPECT_EQ(base.GetMFCPreampSwitchEnable(), false) << "GetMFCPreampSwitchEnable";
  base.SetMFC20dBThruPreampSwitchOut(static_cast<int>(1));
  // 1 is the fixed answer for this switch and happens to be the value that was passed in as well.
  // It pins what an unimplemented getter reports, not a stored setting.
  EXPECT_EQ(static_cast<long long>(base.GetMFC20dBThruPreampSwitchOut()), static_cast<long long>(1)) << "GetMFC20dBThruPreampSwitchOut";
  base.SetMFC20dBThruPreampPath(static_cast<int>(1));
  // The path getter reports 1 like the switch getter before it, so the two base answers name the
  // same position.
  EXPECT_EQ(static_cast<long long>(base.GetMFC20dBThruPreampPath()), static_cast<long long>(1)) << "GetMFC20dBThruPreampPath";
  // The level is a double; 1.0 goes in and 0.0 comes back, so the request is not kept and the base
  // reports no attenuation.
  base.SetMFCRFAttenuatorLevel(1.0);
  EXPECT_EQ(base.GetMFCRFAttenuatorLevel(), 0.0) << "GetMFCRFAttenuatorLevel";
  base.SetMfcPreselectorPath(static_cast<int>(1));
  // Also fixed at 1, whatever path is asked for. The filter band select that follows is given 1
  // and still answers 0, so the path getters do not share one default.
  EXPECT_EQ(static_cast<long long>(base.GetMfcPreselectorPath()), static_cast<long long>(1)) << "GetMfcPreselectorPath";
  base.SetMFCMidEngineAmpFilterBandSelect(static_cast<int>(1));
  EXPECT_EQ(static_cast<long long>(base.GetMFCMidEngineAmpFilterBandSelect()), static_cast<long long>(0)) << "GetMFCMidEngineAmpFilterBandSelect";
  // Both numbers are dropped and no getter in the table takes the same pair, so the call has only
  // to return. The next setters deal with the LO1 input and x2 paths separately.
  base.SetMfcLO1BandPath(static_cast<int>(1), static_cast<int>(1));
  base.SetMfcLO1InputBandPath(static_cast<int>(1));
  // The result would be stored through the pointer. Null is accepted here because the base builds
  // no value; a caller that passes a variable to the base gets it back unchanged and should set it
  // to something first.
  base.BuildMfcLO1InputBandPathRegValue(static_cast<int>(1), nullptr);
  EXPECT_EQ(static_cast<long long>(base.GetMfcLO1InputBandPath()), static_cast<long long>(0)) << "GetMfcLO1InputBandPath";
  base.SetMfcLO1X2BandPath(static_cast<int>(1));
  // Two output pointers this time, both null and both left alone.
  base.BuildMfcLO1X2BandPathRegValues(static_cast<int>(1), nullptr, nullptr);
  // The x2 path answers 2 after being set to 1, so the line shows both the fixed value and that
  // the argument is ignored. The input path above answers 0, so 2 is particular to this getter.
  EXPECT_EQ(static_cast<long long>(base.GetMfcLO1X2BandPath()), static_cast<long long>(2)) << "GetMfcLO1X2BandPath";
  base.SetMFCLOControlDAC(static_cast<std::uint16_t>(1));
  // A placeholder that keeps position 296 filled. Removing it would move GetMfcBandInfo and the
  // rest, 25 slots up to 321, one place down, and separately built callers would reach the wrong
  // functions.
  EXPECT_EQ(static_cast<long long>(base.ReservedSlot296()), static_cast<long long>(0)) << "ReservedSlot296";
  // False means the band is unknown, and the null outputs are not touched. Callers have to check
  // the result before they use the index or attenuation, since the base never fills them in.
  EXPECT_EQ(base.GetMfcBandInfo(static_cast<std::int32_t>(1), nullptr, nullptr), false) << "GetMfcBandInfo";
  base.SetFrameDescriptor(static_cast<std::uint16_t>(1));
  // Also a null pointer, though of a type not used by the part getters above. Code that goes
  // straight to the registers needs a check before it uses the result.
  EXPECT_EQ(base.GetControlRegisters(), nullptr) << "GetControlRegisters";
  // Open, close, then a discard with nothing open. The base keeps no transaction state, so calls
  // that do not pair up are harmless to it; an override that queues writes may need them to be
  // matched.
  base.openTransaction();
  base.closeTransaction();
  base.discardTransaction();
  // A read gives 0, which looks the same as a register that holds 0. The return value alone cannot
  // tell a caller that no device was there.
  EXPECT_EQ(static_cast<long long>(base.readRegister(static_cast<unsigned>(1))), static_cast<long long>(0)) << "readRegister";
  // Unlike the single read, the list read reports failure through its result. The null list comes
  // with a count of 1, so a body that went through the entries would fault.
  EXPECT_EQ(base.readRegisters(nullptr, static_cast<std::int32_t>(1), true), false) << "readRegisters";
  base.writeRegister(static_cast<unsigned>(1), static_cast<unsigned>(1));
  // A null descriptor is accepted because the field is not looked up at all. The same goes for the
  // field write that follows.
  EXPECT_EQ(static_cast<long long>(base.readRegisterField(static_cast<unsigned>(1), nullptr)), static_cast<long long>(0)) << "readRegisterField";
  base.writeRegisterField(static_cast<unsigned>(1), nullptr, static_cast<unsigned>(1));
  // All three words are passed and ignored. The list is const, so the function could not change it
  // for a later call.
  base.spiWriteRegisters(static_cast<std::uint8_t>(1), static_cast<std::uint16_t>(1), kWords);
  base.WriteScratchPadDouble(static_cast<unsigned>(1), 1.0);
  // Reads the location that was written just before with 1.0 and expects 0.0: the base's scratch
  // pad does not act as memory. Code that uses it to keep values has to have an override behind
  // it.
  EXPECT_EQ(base.ReadScratchPadDouble(static_cast<unsigned>(1)), 0.0) << "ReadScratchPadDouble";
  base.WriteScratchPadU16(static_cast<unsigned>(1), static_cast<unsigned>(1));
  // The same check for the 16-bit form. The writer takes unsigned and the reader returns
  // std::uint16_t, so an override has to deal with values above 65535 itself.
  EXPECT_EQ(static_cast<long long>(base.ReadScratchPadU16(static_cast<unsigned>(1))), static_cast<long long>(0)) << "ReadScratchPadU16";
  base.WriteTestRegister(static_cast<unsigned>(1));
  // A write and read of the test register is a natural way to try a connection. On the base 1 goes
  // in and 0 comes out, so such a trial fails, as it should with no device.
  EXPECT_EQ(static_cast<long long>(base.ReadTestRegister()), static_cast<long long>(0)) << "ReadTestRegister";
  // 0.0 is a possible temperature, so it cannot be recognized as "no reading". GetTempSensor,
  // which gives null here, is the clearer sign that there is no sensor.
  EXPECT_EQ(base.ReadTemp(), 0.0) << "ReadTemp";
  EXPECT_EQ(base.IsSPIReadbackEnabled(), false) << "IsSPIReadbackEnabled";
  // False tells the caller that no log was saved. This operation reports its outcome, whereas the
  // scratch pad queue after it returns nothing.
  EXPECT_EQ(base.SaveFX3Log(), false) << "SaveFX3Log";
  // One entry of each kind is queued, then the queue is cleared and committed. With no queue in
  // the base nothing builds up between the calls.
  base.WriteScratchPadDoubleQueue(static_cast<unsigned>(1), 1.0);
  base.WriteScratchPadU16Queue(static_cast<unsigned>(1), static_cast<unsigned>(1));
  base.ClearScratchPadQueue();
  // The commit comes after the clear, so even a body with a real queue would have nothing left to
  // send. This is slot 321, the last in the table; a new operation is called after it.
  base.CommitScratchPadQueue();
}

// A data member in the base would shift the fields of derived classes, and separately built code
// that knows the present layout would then read the wrong places. State therefore belongs in
// derived classes. It also explains the fixed answers above: there is nowhere to keep what a
// setter is given.
TEST(RFControlBase, ObjectHoldsOnlyItsTablePointer) {
  // On a 64-bit build both sides are 8. Even a single bool would raise the left side, with padding
  // typically to 16, so a small addition is noticed as well.
  EXPECT_EQ(sizeof(RFControlBase), sizeof(void*));
}

}  // namespace
}  // namespace VYX_API
