// The interfaces of the interface library that the device libraries call by
// position: the device manager, the consumers, the USB controller and the IQ
// consumer's capture access: slot order, base bodies and the layout of the
// records that cross the library boundary.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/IConsumer.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeUSBController.h"
#include "api/tests/support/SlotTable.h"
#include "api/usb/cUSBControlBase.h"
#include "devices/common/HardwareRecords.h"

namespace VYX_API::test {
namespace {

// Pins the places of slots 1 to 143. Each row pairs an expected position with what VtableSlot
// makes of a member pointer. A caller that was compiled earlier reaches a virtual method by its
// index, so a declaration that is inserted or moved breaks that caller without a compile error.
// For example, a new virtual method in front of SetIQRecordLength, slot 19, moves Run from 20 to
// 21, and an old call to slot 20 then lands in SetIQRecordLength.
TEST(ManagerInterfaces, DataManagerBaseSlots) {
  // The static_cast in each row does two jobs. It picks one overload where a name has several,
  // such as the std::string and std::u16string forms of GetSerialNumber in slots 9 and 10, or the
  // plain and const GetHW in 124 and 125. It also fixes the exact signature: if a parameter or
  // return type changes, the cast no longer compiles. The four GetRFControl rows, 126 to 129,
  // differ just in const and in the & or && behind the parameter list, so the cast alone tells
  // them apart.
  const SlotCase cases[] = {
      {1, "GetErrorString", VtableSlot(static_cast<const char* (DataManagerBase::*)(ReturnStatus)>(&DataManagerBase::GetErrorString))},
      {2, "RetrievePathToFlashFile", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, wchar_t*, std::int32_t, const char*)>(&DataManagerBase::RetrievePathToFlashFile))},
      {3, "GetDeviceTemperature", VtableSlot(static_cast<double (DataManagerBase::*)()>(&DataManagerBase::GetDeviceTemperature))},
      {4, "GetDeviceFamily", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetDeviceFamily))},
      {5, "GetAPIVersion", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(char*)>(&DataManagerBase::GetAPIVersion))},
      {6, "GetFirmwareVersion", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::uint8_t*, std::uint8_t*)>(&DataManagerBase::GetFirmwareVersion))},
      {7, "GetFPGAVersion", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::uint8_t*, std::uint8_t*)>(&DataManagerBase::GetFPGAVersion))},
      {8, "GetHWVersion", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::uint8_t*)>(&DataManagerBase::GetHWVersion))},
      {9, "GetSerialNumber", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::string&)>(&DataManagerBase::GetSerialNumber))},
      {10, "GetSerialNumber", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::u16string&)>(&DataManagerBase::GetSerialNumber))},
      {11, "GetNomenclature", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::string&)>(&DataManagerBase::GetNomenclature))},
      {12, "GetNomenclature", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::u16string&)>(&DataManagerBase::GetNomenclature))},
      {13, "GetSampleGainScalingFactor", VtableSlot(static_cast<double (DataManagerBase::*)(bool)>(&DataManagerBase::GetSampleGainScalingFactor))},
      {14, "GetIQBandwidth", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetIQBandwidth))},
      {15, "SetMFCSerialNumber", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::string)>(&DataManagerBase::SetMFCSerialNumber))},
      {16, "SetIQBandwidth", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetIQBandwidth))},
      {17, "SetTriggerMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetTriggerMode))},
      {18, "SetTriggerPositionPercent", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetTriggerPositionPercent))},
      {19, "SetIQRecordLength", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetIQRecordLength))},
      {20, "Run", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::Run))},
      {21, "PrepareForRun", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::PrepareForRun))},
      {22, "StartFrameTransfer", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::StartFrameTransfer))},
      {23, "Stop", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::Stop))},
      {24, "GetIQHeader", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(IQHeader*)>(&DataManagerBase::GetIQHeader))},
      {25, "GetIQAcqInfo", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(IQBlkAcqInfo*)>(&DataManagerBase::GetIQAcqInfo))},
      {26, "GetIQData", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(DSPL::VecCplx32&, std::int32_t)>(&DataManagerBase::GetIQData))},
      {27, "WaitForIQDataReady", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, bool*)>(&DataManagerBase::WaitForIQDataReady))},
      {28, "FinishedIQData", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::FinishedIQData))},
      {29, "GetIFSamples", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(float*, std::int32_t, std::int32_t)>(&DataManagerBase::GetIFSamples))},
      {30, "WaitForVNADataReady", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, bool*)>(&DataManagerBase::WaitForVNADataReady))},
      {31, "SetCenterFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double, bool, double)>(&DataManagerBase::SetCenterFreq))},
      {32, "GetCenterFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetCenterFreq))},
      {33, "SetCenterFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetCenterFreq))},
      {34, "SetCenterFreqInternal", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetCenterFreqInternal))},
      {35, "GetReferenceLevel", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetReferenceLevel))},
      {36, "SetReferenceLevel", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetReferenceLevel))},
      {37, "GetExternalRefEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetExternalRefEnable))},
      {38, "SetFrequencyReferenceSource", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetFrequencyReferenceSource))},
      {39, "GetFrequencyReferenceSource", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetFrequencyReferenceSource))},
      {40, "SetExternalRefEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetExternalRefEnable))},
      {41, "SetInternalReferenceOut", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetInternalReferenceOut))},
      {42, "GetInternalReferenceOut", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetInternalReferenceOut))},
      {43, "GetADCSampleRate", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetADCSampleRate))},
      {44, "SetPreampEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetPreampEnable))},
      {45, "GetInputEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetInputEnable))},
      {46, "SetInputEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetInputEnable))},
      {47, "GetPreampEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetPreampEnable))},
      {48, "GetAttenuatorStepSize", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(float*)>(&DataManagerBase::GetAttenuatorStepSize))},
      {49, "GetRFAttenuator", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetRFAttenuator))},
      {50, "SetRFAttenuator", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetRFAttenuator))},
      {51, "GetAutoAttenuationMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetAutoAttenuationMode))},
      {52, "SetAutoAttenuationMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetAutoAttenuationMode))},
      {53, "GetSignalPathOptimizationMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetSignalPathOptimizationMode))},
      {54, "SetSignalPathOptimizationMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetSignalPathOptimizationMode))},
      {55, "GetOverTemperatureStatus", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetOverTemperatureStatus))},
      {56, "RunAlignment", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::RunAlignment))},
      {57, "GetAlignmentNeeded", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetAlignmentNeeded))},
      {58, "IsAligned", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::IsAligned))},
      {59, "SetAlignmentTemperature", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetAlignmentTemperature))},
      {60, "SetAlignmentNeeded", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetAlignmentNeeded))},
      {61, "GetWarmupStatus", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetWarmupStatus))},
      {62, "GetAlignmentIntervalElapsed", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetAlignmentIntervalElapsed))},
      {63, "GetTemperatureDriftExceeded", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetTemperatureDriftExceeded))},
      {64, "SetLastAlignmentTime", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(const std::int64_t*)>(&DataManagerBase::SetLastAlignmentTime))},
      {65, "EraseCalConfigBlock", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::EraseCalConfigBlock))},
      {66, "SetFlashProductInfoData", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(const char*, const char*, const char*, const char*)>(&DataManagerBase::SetFlashProductInfoData))},
      {67, "GetFlashProductInfoData", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(char*, char*, char*, char*, std::int32_t)>(&DataManagerBase::GetFlashProductInfoData))},
      {68, "SetFlashProductInfoItem", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, const char*)>(&DataManagerBase::SetFlashProductInfoItem))},
      {69, "GetFlashProductInfoItem", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, char*, std::int32_t)>(&DataManagerBase::GetFlashProductInfoItem))},
      {70, "AddFlashFile", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, const wchar_t*, const char*, bool)>(&DataManagerBase::AddFlashFile))},
      {71, "MountFlash", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t, bool)>(&DataManagerBase::MountFlash))},
      {72, "GetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetTgBridgeEnable))},
      {73, "SetTgBridgeEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetTgBridgeEnable))},
      {74, "SetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetTgBridgeSelect))},
      {75, "GetTgBridgeSelect", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetTgBridgeSelect))},
      {76, "SetTgAttenuator", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetTgAttenuator))},
      {77, "GetTgAttenuator", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetTgAttenuator))},
      {78, "GetTgEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetTgEnable))},
      {79, "SetTgEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetTgEnable))},
      {80, "SetTgEnableChangeCallback", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(TgEnableChangeCallback)>(&DataManagerBase::SetTgEnableChangeCallback))},
      {81, "GetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetTgOutputLevel))},
      {82, "SetTgOutputLevel", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetTgOutputLevel))},
      {83, "SetTgOutputLevelInternal", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetTgOutputLevelInternal))},
      {84, "GetTgFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetTgFreq))},
      {85, "SetTgFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetTgFreq))},
      {86, "SetTgSweepParams", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double, double, std::int32_t, std::int32_t)>(&DataManagerBase::SetTgSweepParams))},
      {87, "TgSweepRun", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::TgSweepRun))},
      {88, "TgSweepStop", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::TgSweepStop))},
      {89, "SweptIQSetConfig", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool, SweptIQClientConfig*)>(&DataManagerBase::SweptIQSetConfig))},
      {90, "ApplyWithNewFrameDescriptor", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*, double*, std::uint16_t*, ReturnStatus*, bool*, IQMeasurementConfig*, std::int32_t*, std::int32_t*, std::int32_t*)>(&DataManagerBase::ApplyWithNewFrameDescriptor))},
      {91, "SweptIQStartAcquisitions", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(SweptIQAcquisitionList&, std::int32_t)>(&DataManagerBase::SweptIQStartAcquisitions))},
      {92, "GetSweptIQQueueSize", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetSweptIQQueueSize))},
      {93, "SweptIQStop", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::SweptIQStop))},
      {94, "SweptIQGetResult", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SweptIQGetResult))},
      {95, "SetSweptIQMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t)>(&DataManagerBase::SetSweptIQMode))},
      {96, "GetSweptIQMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetSweptIQMode))},
      {97, "SetEnableVnaMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetEnableVnaMode))},
      {98, "GetEnableVnaMode", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetEnableVnaMode))},
      {99, "TuneVNAPoint", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double, std::int32_t)>(&DataManagerBase::TuneVNAPoint))},
      {100, "AcquireVNAData", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(VNAAcquisitionList&, std::uint16_t, std::int32_t, std::int32_t)>(&DataManagerBase::AcquireVNAData))},
      {101, "VNAStartAcquisitions", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(const VNARequest&, std::int32_t, std::int32_t, std::int32_t)>(&DataManagerBase::VNAStartAcquisitions))},
      {102, "VNAStopAcquisitions", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)()>(&DataManagerBase::VNAStopAcquisitions))},
      {103, "GetVNAResult", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::uint16_t*, double*, double*, DSPL::Cplx64*)>(&DataManagerBase::GetVNAResult))},
      {104, "GetVNAQueueSize", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetVNAQueueSize))},
      {105, "GetVNAMinMaxFreq", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*, double*)>(&DataManagerBase::GetVNAMinMaxFreq))},
      {106, "GetVNAFreqResolution", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double*)>(&DataManagerBase::GetVNAFreqResolution))},
      {107, "SetTgOption", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetTgOption))},
      {108, "GetTgOption", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetTgOption))},
      {109, "GetSimMode", VtableSlot(static_cast<bool (DataManagerBase::*)()>(&DataManagerBase::GetSimMode))},
      {110, "GetGnssEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetGnssEnable))},
      {111, "SetGnssEnable", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetGnssEnable))},
      {112, "GetGnssAntennaPower", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool*)>(&DataManagerBase::GetGnssAntennaPower))},
      {113, "SetGnssAntennaPower", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::SetGnssAntennaPower))},
      {114, "SendGnssControlMessage", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(const char*, std::uint32_t)>(&DataManagerBase::SendGnssControlMessage))},
      {115, "RetrieveGnssDataMessage", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(char*, std::int32_t, std::uint32_t)>(&DataManagerBase::RetrieveGnssDataMessage))},
      {116, "ResetGnssIO", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(bool)>(&DataManagerBase::ResetGnssIO))},
      {117, "ResetCachedValues", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double, double)>(&DataManagerBase::ResetCachedValues))},
      {118, "SetCalibrationMode", VtableSlot(static_cast<void (DataManagerBase::*)(bool)>(&DataManagerBase::SetCalibrationMode))},
      {119, "GetCalibrationMode", VtableSlot(static_cast<bool (DataManagerBase::*)()>(&DataManagerBase::GetCalibrationMode))},
      {120, "GetFileFormatVersion", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(std::int32_t*)>(&DataManagerBase::GetFileFormatVersion))},
      {121, "SetLO1Freq", VtableSlot(static_cast<void (DataManagerBase::*)(double, double, bool)>(&DataManagerBase::SetLO1Freq))},
      {122, "SetLO1FreqOnly", VtableSlot(static_cast<void (DataManagerBase::*)(double)>(&DataManagerBase::SetLO1FreqOnly))},
      {123, "GetLO1Freq", VtableSlot(static_cast<double (DataManagerBase::*)()>(&DataManagerBase::GetLO1Freq))},
      {124, "GetHW", VtableSlot(static_cast<cHW* (DataManagerBase::*)()>(&DataManagerBase::GetHW))},
      {125, "GetHW", VtableSlot(static_cast<cHW* (DataManagerBase::*)() const>(&DataManagerBase::GetHW))},
      {126, "GetRFControl", VtableSlot(static_cast<RFControlBase* (DataManagerBase::*)() &>(&DataManagerBase::GetRFControl))},
      {127, "GetRFControl", VtableSlot(static_cast<RFControlBase* (DataManagerBase::*)() const&>(&DataManagerBase::GetRFControl))},
      {128, "GetRFControl", VtableSlot(static_cast<RFControlBase* (DataManagerBase::*)() &&>(&DataManagerBase::GetRFControl))},
      {129, "GetRFControl", VtableSlot(static_cast<RFControlBase* (DataManagerBase::*)() const&&>(&DataManagerBase::GetRFControl))},
      {130, "GetCalibration", VtableSlot(static_cast<CalibrationBase* (DataManagerBase::*)()>(&DataManagerBase::GetCalibration))},
      {131, "GetCalibration", VtableSlot(static_cast<CalibrationBase* (DataManagerBase::*)() const>(&DataManagerBase::GetCalibration))},
      {132, "GetIQConsumer", VtableSlot(static_cast<IQConsumer* (DataManagerBase::*)()>(&DataManagerBase::GetIQConsumer))},
      {133, "GetSweptConsumer", VtableSlot(static_cast<SweptConsumer* (DataManagerBase::*)()>(&DataManagerBase::GetSweptConsumer))},
      {134, "GetUsbDevice", VtableSlot(static_cast<cUsbDevice* (DataManagerBase::*)()>(&DataManagerBase::GetUsbDevice))},
      {135, "GetUSBController", VtableSlot(static_cast<cUSBControlBase* (DataManagerBase::*)()>(&DataManagerBase::GetUSBController))},
      {136, "GetMeasurementManager", VtableSlot(static_cast<MeasurementManager* (DataManagerBase::*)()>(&DataManagerBase::GetMeasurementManager))},
      {137, "GetDiagnostics", VtableSlot(static_cast<DiagnosticsBase* (DataManagerBase::*)()>(&DataManagerBase::GetDiagnostics))},
      {138, "GetDataManagerProduct", VtableSlot(static_cast<DataManagerProduct* (DataManagerBase::*)()>(&DataManagerBase::GetDataManagerProduct))},
      {139, "GetVersionInfo", VtableSlot(static_cast<AbstractRevisionInfo* (DataManagerBase::*)()>(&DataManagerBase::GetVersionInfo))},
      {140, "GetVNAMeas", VtableSlot(static_cast<VNAMeas* (DataManagerBase::*)()>(&DataManagerBase::GetVNAMeas))},
      {141, "GetVNAMeas", VtableSlot(static_cast<VNAMeas* (DataManagerBase::*)() const>(&DataManagerBase::GetVNAMeas))},
      {142, "SetExternalGainIndB", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(double)>(&DataManagerBase::SetExternalGainIndB))},
      {143, "SetExternalCorrectionTables", VtableSlot(static_cast<ReturnStatus (DataManagerBase::*)(const ExternalCorrectionTable*, const ExternalCorrectionTable*, const ExternalCorrectionTable*)>(&DataManagerBase::SetExternalCorrectionTables))},
  };
  // kSlotCount is declared by the interface and not counted from the table, so a new method means
  // changing the constant and adding its row in the same edit.
  ExpectSlots(cases, DataManagerBase::kSlotCount);
}

// Runs base bodies one after another. The qualified name DataManagerBase:: in each call switches
// off virtual dispatch, so the base body runs even where FakeDataManager overrides the method. The
// checks are EXPECT and not ASSERT, so one wrong answer does not hide the ones after it, and the
// message names the slot that failed. Gaps in the slot numbers, such as 2 and 3 after the first
// line, are methods this test does not call.
TEST(ManagerInterfaces, DataManagerBaseDefaultBodies) {
  FakeDataManager dm;
  // There is no text for a status in the base: it answers a null pointer and not an empty string,
  // so code that prints the result has to test it first. The 1 is just some status value.
  EXPECT_EQ(dm.DataManagerBase::GetErrorString(static_cast<ReturnStatus>(1)), nullptr) << "slot 1 GetErrorString";
  // The null output pointer is part of the check. The base body has to answer 9901 without writing
  // through it, and a body that did store a value would crash the test here. The same holds for
  // the other getters below that are given nullptr.
  EXPECT_EQ(dm.DataManagerBase::GetDeviceFamily(nullptr), 9901) << "slot 4 GetDeviceFamily";
  // SetCenterFreq has two overloads in separate slots, 31 with three arguments and 33 with one.
  // The argument list selects which one runs, so both need their own line, here and two lines
  // further down.
  EXPECT_EQ(dm.DataManagerBase::SetCenterFreq(1.5, true, 1.5), 9901) << "slot 31 SetCenterFreq";
  EXPECT_EQ(dm.DataManagerBase::GetCenterFreq(nullptr), 9901) << "slot 32 GetCenterFreq";
  EXPECT_EQ(dm.DataManagerBase::SetCenterFreq(1.5), 9901) << "slot 33 SetCenterFreq";
  EXPECT_EQ(dm.DataManagerBase::SetCenterFreqInternal(1.5), 9901) << "slot 34 SetCenterFreqInternal";
  EXPECT_EQ(dm.DataManagerBase::GetReferenceLevel(nullptr), 9901) << "slot 35 GetReferenceLevel";
  EXPECT_EQ(dm.DataManagerBase::SetReferenceLevel(1.5), 9901) << "slot 36 SetReferenceLevel";
  EXPECT_EQ(dm.DataManagerBase::GetExternalRefEnable(nullptr), 9901) << "slot 37 GetExternalRefEnable";
  // The casts to std::int32_t give the argument the exact parameter type of the slot, so the call
  // matches the signature that the slot table pins. The value 1 has no further role, since the
  // base body refuses the call.
  EXPECT_EQ(dm.DataManagerBase::SetFrequencyReferenceSource(static_cast<std::int32_t>(1)), 9901) << "slot 38 SetFrequencyReferenceSource";
  EXPECT_EQ(dm.DataManagerBase::GetFrequencyReferenceSource(nullptr), 9901) << "slot 39 GetFrequencyReferenceSource";
  EXPECT_EQ(dm.DataManagerBase::SetExternalRefEnable(true), 9901) << "slot 40 SetExternalRefEnable";
  EXPECT_EQ(dm.DataManagerBase::SetInternalReferenceOut(true), 9901) << "slot 41 SetInternalReferenceOut";
  EXPECT_EQ(dm.DataManagerBase::GetInternalReferenceOut(nullptr), 9901) << "slot 42 GetInternalReferenceOut";
  EXPECT_EQ(dm.DataManagerBase::GetADCSampleRate(nullptr), 9901) << "slot 43 GetADCSampleRate";
  EXPECT_EQ(dm.DataManagerBase::SetPreampEnable(true), 9901) << "slot 44 SetPreampEnable";
  EXPECT_EQ(dm.DataManagerBase::SetInputEnable(true), 9901) << "slot 46 SetInputEnable";
  EXPECT_EQ(dm.DataManagerBase::RunAlignment(), 9901) << "slot 56 RunAlignment";
  EXPECT_EQ(dm.DataManagerBase::GetAlignmentNeeded(nullptr), 9901) << "slot 57 GetAlignmentNeeded";
  EXPECT_EQ(dm.DataManagerBase::IsAligned(nullptr), 9901) << "slot 58 IsAligned";
  EXPECT_EQ(dm.DataManagerBase::SetAlignmentTemperature(1.5), 9901) << "slot 59 SetAlignmentTemperature";
  EXPECT_EQ(dm.DataManagerBase::SetAlignmentNeeded(static_cast<std::int32_t>(1)), 9901) << "slot 60 SetAlignmentNeeded";
  EXPECT_EQ(dm.DataManagerBase::GetWarmupStatus(nullptr), 9901) << "slot 61 GetWarmupStatus";
  EXPECT_EQ(dm.DataManagerBase::GetAlignmentIntervalElapsed(nullptr), 9901) << "slot 62 GetAlignmentIntervalElapsed";
  EXPECT_EQ(dm.DataManagerBase::GetTemperatureDriftExceeded(nullptr), 9901) << "slot 63 GetTemperatureDriftExceeded";
  // The time is passed by pointer although this is a setter. With null the base must answer before
  // it reads the value, so a body that copied the time first would fail here.
  EXPECT_EQ(dm.DataManagerBase::SetLastAlignmentTime(nullptr), 9901) << "slot 64 SetLastAlignmentTime";
  EXPECT_EQ(dm.DataManagerBase::EraseCalConfigBlock(static_cast<std::int32_t>(1)), 9901) << "slot 65 EraseCalConfigBlock";
  // The four texts are null C strings. Measuring or copying one would read through null, so the
  // expected 9901 also shows that the base leaves its arguments alone.
  EXPECT_EQ(dm.DataManagerBase::SetFlashProductInfoData(nullptr, nullptr, nullptr, nullptr), 9901) << "slot 66 SetFlashProductInfoData";
  EXPECT_EQ(dm.DataManagerBase::GetFlashProductInfoData(nullptr, nullptr, nullptr, nullptr, static_cast<std::int32_t>(1)), 9901) << "slot 67 GetFlashProductInfoData";
  EXPECT_EQ(dm.DataManagerBase::SetFlashProductInfoItem(static_cast<std::int32_t>(1), nullptr), 9901) << "slot 68 SetFlashProductInfoItem";
  // The item buffer is null while the size beside it says 1. The refusal therefore cannot depend
  // on the size being zero; it has to come before the buffer is touched.
  EXPECT_EQ(dm.DataManagerBase::GetFlashProductInfoItem(static_cast<std::int32_t>(1), nullptr, static_cast<std::int32_t>(1)), 9901) << "slot 69 GetFlashProductInfoItem";
  EXPECT_EQ(dm.DataManagerBase::AddFlashFile(static_cast<std::int32_t>(1), nullptr, nullptr, true), 9901) << "slot 70 AddFlashFile";
  EXPECT_EQ(dm.DataManagerBase::MountFlash(static_cast<std::int32_t>(1), true), 9901) << "slot 71 MountFlash";
  // This is the one status in the test that is 0 and not 9901. The base accepts the call, here
  // with a null callback, so a manager that keeps this base body does not make the caller see a
  // refusal. Keep the difference when the base bodies are edited together.
  EXPECT_EQ(dm.DataManagerBase::SetTgEnableChangeCallback(nullptr), 0) << "slot 80 SetTgEnableChangeCallback";
  EXPECT_EQ(dm.DataManagerBase::GetGnssEnable(nullptr), 9901) << "slot 110 GetGnssEnable";
  EXPECT_EQ(dm.DataManagerBase::SetGnssEnable(true), 9901) << "slot 111 SetGnssEnable";
  EXPECT_EQ(dm.DataManagerBase::GetGnssAntennaPower(nullptr), 9901) << "slot 112 GetGnssAntennaPower";
  EXPECT_EQ(dm.DataManagerBase::SetGnssAntennaPower(true), 9901) << "slot 113 SetGnssAntennaPower";
  // A null message goes in with a length of 1, so a body that looked at the first character would
  // crash. RetrieveGnssDataMessage on the next line is the same case for a buffer that would be
  // written.
  EXPECT_EQ(dm.DataManagerBase::SendGnssControlMessage(nullptr, static_cast<std::uint32_t>(1)), 9901) << "slot 114 SendGnssControlMessage";
  EXPECT_EQ(dm.DataManagerBase::RetrieveGnssDataMessage(nullptr, static_cast<std::int32_t>(1), static_cast<std::uint32_t>(1)), 9901) << "slot 115 RetrieveGnssDataMessage";
  EXPECT_EQ(dm.DataManagerBase::ResetGnssIO(true), 9901) << "slot 116 ResetGnssIO";
  // Both setters return void, so there is no status to compare; the test can show just that the
  // calls come back. They run before GetLO1Freq so that its 0.0 means something: 1.5 was offered
  // through both setters and the base getter still answers zero.
  dm.DataManagerBase::SetLO1Freq(1.5, 1.5, true);
  dm.DataManagerBase::SetLO1FreqOnly(1.5);
  EXPECT_EQ(dm.DataManagerBase::GetLO1Freq(), 0.0) << "slot 123 GetLO1Freq";
  EXPECT_EQ(dm.DataManagerBase::SetExternalGainIndB(1.5), 9901) << "slot 142 SetExternalGainIndB";
  // Three null tables are passed at once. The base has to answer 9901 without reading a table, so
  // this line covers each of the three parameters being absent.
  EXPECT_EQ(dm.DataManagerBase::SetExternalCorrectionTables(nullptr, nullptr, nullptr), 9901) << "slot 143 SetExternalCorrectionTables";
}

// Several getters exist in more than one form, split by const and by value category, and each form
// has its own slot. A caller may reach the object through whichever form its own expression
// selects, so the forms must agree. An implementation that overrides one form has to keep the
// others in step with it.
TEST(ManagerInterfaces, DuplicatedGettersAnswerTheSameObject) {
  FakeDataManager dm;
  auto* rf = reinterpret_cast<RFControlBase*>(&dm);  // only the pointer value matters
  // The pointer is stored as a marker and compared, and this test does not follow it. It is not
  // null, so a getter that answered null by default would not pass the four checks below.
  dm.rfControl = rf;
  // The const reference names the same object as dm. It exists to make overload resolution choose
  // the const forms, which a call through dm itself would not do while a non-const form is there.
  const FakeDataManager& constDm = dm;
  // An lvalue that is not const selects the & form of GetRFControl, slot 126; the const reference
  // on the next line selects const&, slot 127.
  EXPECT_EQ(dm.GetRFControl(), rf);
  EXPECT_EQ(constDm.GetRFControl(), rf);
  // std::move moves nothing by itself: it casts to an rvalue, which selects the && form, slot 128.
  // With the const reference on the next line the type is const&&, slot 129. Since dm is not moved
  // into another object, using it again afterwards is fine.
  EXPECT_EQ(std::move(dm).GetRFControl(), rf);
  EXPECT_EQ(std::move(constDm).GetRFControl(), rf);
  // These three pairs are compared with each other and not with a stored marker, because the test
  // sets nothing but rfControl. What they prove is that the const and the plain form agree,
  // whatever pointer that is.
  EXPECT_EQ(dm.GetHW(), constDm.GetHW());
  EXPECT_EQ(dm.GetCalibration(), constDm.GetCalibration());
  EXPECT_EQ(dm.GetVNAMeas(), constDm.GetVNAMeas());
}

// Pins the 14 slots of IConsumer. Many of its methods share a signature, so the compiler cannot
// notice when two of them change places. If IsRunning and IsPaused, slots 9 and 10, were swapped
// in the declaration, everything would still build, but a caller that uses slot 9 to ask whether
// the consumer runs would be told whether it is paused.
TEST(ManagerInterfaces, ConsumerInterfaceSlots) {
  // The casts would stop a changed signature from compiling, but they say nothing about order
  // among methods of the same type. ClearReady and SetReady, both void and without arguments, can
  // be told apart by the slot numbers 11 and 12 alone.
  const SlotCase cases[] = {
      {1, "SetStatusCode", VtableSlot(static_cast<void (IConsumer::*)(std::int32_t)>(&IConsumer::SetStatusCode))},
      {2, "GetStatusCode", VtableSlot(static_cast<std::int32_t (IConsumer::*)()>(&IConsumer::GetStatusCode))},
      {3, "SetDescriptorCheck", VtableSlot(static_cast<void (IConsumer::*)(bool)>(&IConsumer::SetDescriptorCheck))},
      {4, "ValidateFrameHeader", VtableSlot(static_cast<bool (IConsumer::*)(const std::uint8_t*)>(&IConsumer::ValidateFrameHeader))},
      {5, "SetBlockFrames", VtableSlot(static_cast<void (IConsumer::*)(std::int32_t)>(&IConsumer::SetBlockFrames))},
      {6, "GetBlockFrames", VtableSlot(static_cast<std::int32_t (IConsumer::*)()>(&IConsumer::GetBlockFrames))},
      {7, "CopyFrame", VtableSlot(static_cast<void (IConsumer::*)(const std::uint8_t*)>(&IConsumer::CopyFrame))},
      {8, "ResetBuffers", VtableSlot(static_cast<void (IConsumer::*)(bool)>(&IConsumer::ResetBuffers))},
      {9, "IsRunning", VtableSlot(static_cast<bool (IConsumer::*)()>(&IConsumer::IsRunning))},
      {10, "IsPaused", VtableSlot(static_cast<bool (IConsumer::*)()>(&IConsumer::IsPaused))},
      {11, "ClearReady", VtableSlot(static_cast<void (IConsumer::*)()>(&IConsumer::ClearReady))},
      {12, "SetReady", VtableSlot(static_cast<void (IConsumer::*)()>(&IConsumer::SetReady))},
      {13, "IsReady", VtableSlot(static_cast<bool (IConsumer::*)()>(&IConsumer::IsReady))},
      {14, "WaitForReady", VtableSlot(static_cast<bool (IConsumer::*)(std::int32_t)>(&IConsumer::WaitForReady))},
  };
  // The count again comes from the interface, so adding a fifteenth method to IConsumer calls for
  // a new row here as well as a new kSlotCount.
  ExpectSlots(cases, IConsumer::kSlotCount);
}

// Checks two things about the USB controller interface: the positions of its 10 slots, and what
// some of the base bodies answer. The second half calls six of the ten methods, slots 1 to 5 and
// 10; the remaining four are checked for position and signature but not called.
TEST(ManagerInterfaces, USBControllerSlotsAndBodies) {
  const SlotCase cases[] = {
      {1, "CalConfigWrite", VtableSlot(static_cast<ReturnStatus (cUSBControlBase::*)(std::int32_t, std::int32_t, const std::uint8_t*)>(&cUSBControlBase::CalConfigWrite))},
      {2, "CalConfigRead", VtableSlot(static_cast<ReturnStatus (cUSBControlBase::*)(std::int32_t, std::int32_t*, std::uint8_t*)>(&cUSBControlBase::CalConfigRead))},
      {3, "ReadAuxilliaryData", VtableSlot(static_cast<ReturnStatus (cUSBControlBase::*)(std::uint16_t, std::uint16_t, std::vector<std::uint16_t>&)>(&cUSBControlBase::ReadAuxilliaryData))},
      {4, "ReadInlineTimestamps", VtableSlot(static_cast<ReturnStatus (cUSBControlBase::*)(std::vector<std::uint64_t>&)>(&cUSBControlBase::ReadInlineTimestamps))},
      {5, "GetCaptureADCData", VtableSlot(static_cast<ReturnStatus (cUSBControlBase::*)(std::int16_t*, std::int32_t, std::uint16_t*, bool, bool)>(&cUSBControlBase::GetCaptureADCData))},
      {6, "GetDeviceNomenclature", VtableSlot(static_cast<bool (cUSBControlBase::*)(std::wstring&, bool)>(&cUSBControlBase::GetDeviceNomenclature))},
      {7, "GetSerialNumber", VtableSlot(static_cast<bool (cUSBControlBase::*)(std::wstring&)>(&cUSBControlBase::GetSerialNumber))},
      {8, "GetProduct", VtableSlot(static_cast<bool (cUSBControlBase::*)(std::wstring&)>(&cUSBControlBase::GetProduct))},
      {9, "UpdateDeviceNomenclature", VtableSlot(static_cast<void (cUSBControlBase::*)()>(&cUSBControlBase::UpdateDeviceNomenclature))},
      {10, "SaveFX3Log", VtableSlot(static_cast<bool (cUSBControlBase::*)()>(&cUSBControlBase::SaveFX3Log))},
  };
  ExpectSlots(cases, cUSBControlBase::kSlotCount);

  // The calls below name cUSBControlBase explicitly, so the base bodies run and not the overrides
  // the fake may have.
  FakeUSBController usb;
  std::uint8_t data[4] = {1, 2, 3, 4};
  // Each in-out argument starts with a recognisable content: length 4, one word, one stamp, status
  // 5. A refused call has to leave them as they were, and a start value of zero or an empty vector
  // could not show that a body had cleared them.
  std::int32_t length = 4;
  std::vector<std::uint16_t> words{7};
  std::vector<std::uint64_t> stamps{9};
  std::int16_t samples[4] = {};
  std::uint16_t status = 5;
  EXPECT_EQ(usb.cUSBControlBase::CalConfigWrite(0, 4, data), 9901);
  EXPECT_EQ(usb.cUSBControlBase::CalConfigRead(0, &length, data), 9901);
  // The length is passed by pointer, so a read could change it to the number of bytes delivered.
  // After a refusal it must still be the 4 that went in, otherwise a caller could take the old
  // buffer content for data that was read.
  EXPECT_EQ(length, 4);
  EXPECT_EQ(usb.cUSBControlBase::ReadAuxilliaryData(1, 0, words), 9901);
  // The vector had one element before the call. A size of 0 would mean that the base had cleared
  // it, and a size of 2 that it had appended; neither may happen when the answer is 9901.
  EXPECT_EQ(words.size(), 1u);
  EXPECT_EQ(usb.cUSBControlBase::ReadInlineTimestamps(stamps), 9901);
  EXPECT_EQ(stamps.size(), 1u);
  EXPECT_EQ(usb.cUSBControlBase::GetCaptureADCData(samples, 1024, &status, true, false), 9901);
  // The status word is a second result beside the return value. It keeps its 5, so a caller has to
  // look at the return value first and must not take the word as fresh after a refusal.
  EXPECT_EQ(status, 5);
  // SaveFX3Log returns bool and not a ReturnStatus, so the refusal of the base shows as false and
  // carries no 9901.
  EXPECT_FALSE(usb.cUSBControlBase::SaveFX3Log());
}

// Pins the four slots of the IQ consumer's interface and runs the bodies of the first two.
// GetADCPower and GetADCSamples are checked for position and signature but are not called here.
TEST(ManagerInterfaces, IQConsumerInterfaceSlotsAndBodies) {
  // ReservedSlot1 has to stay although its name promises no function: it holds the first position.
  // Removing it would move GetAcqInfo from slot 2 to slot 1 and the two after it from 3 and 4 to 2
  // and 3, so each call by position would hit the wrong method.
  const SlotCase cases[] = {
      {1, "ReservedSlot1", VtableSlot(static_cast<ReturnStatus (IQConsumerInterface::*)()>(&IQConsumerInterface::ReservedSlot1))},
      {2, "GetAcqInfo", VtableSlot(static_cast<ReturnStatus (IQConsumerInterface::*)(ConsumerAcqInfo*)>(&IQConsumerInterface::GetAcqInfo))},
      {3, "GetADCPower", VtableSlot(static_cast<ReturnStatus (IQConsumerInterface::*)(double*, const DSPL::VecReal32&)>(&IQConsumerInterface::GetADCPower))},
      {4, "GetADCSamples", VtableSlot(static_cast<ReturnStatus (IQConsumerInterface::*)(DSPL::VecReal32&, std::int32_t, float, std::uint64_t*)>(&IQConsumerInterface::GetADCSamples))},
  };
  ExpectSlots(cases, IQConsumerInterface::kSlotCount);

  // No fake is needed here, because the interface can be created directly. That works just as long
  // as none of its methods is pure virtual; making one pure would stop this line from compiling.
  IQConsumerInterface iq;
  // The braces clear the whole record first, and recordFlags is then set to 3. A base GetAcqInfo
  // that cleared or filled the record would change the 3, so the last check shows that the record
  // is left alone on refusal.
  ConsumerAcqInfo info{};
  info.recordFlags = 3;
  // Even the reserved slot has a body that answers 9901, so a call that lands there gets a refusal
  // and not a crash.
  EXPECT_EQ(iq.ReservedSlot1(), 9901);
  EXPECT_EQ(iq.GetAcqInfo(&info), 9901);
  EXPECT_EQ(info.recordFlags, 3);
}

// Writer and reader of this record may be built separately, so they agree on byte offsets and not
// on names. The test pins where each listed field starts; the total size is not compared here, so
// a field appended behind ppsSample would go unnoticed by this test.
TEST(RecordLayout, ConsumerAcqInfo) {
  EXPECT_EQ(offsetof(ConsumerAcqInfo, reserved), 0u);
  // recordFlags starts at 16 and timestamp at 24, so the flags have eight bytes including padding.
  // A wider flags field would push the timestamp and what follows it to later offsets.
  EXPECT_EQ(offsetof(ConsumerAcqInfo, recordFlags), 16u);
  EXPECT_EQ(offsetof(ConsumerAcqInfo, timestamp), 24u);
  EXPECT_EQ(offsetof(ConsumerAcqInfo, firstFrameId), 32u);
  // The trigger fields are packed two bytes apart: 36, 38, 40. If triggerSample grew to four
  // bytes, secondTriggerSample would move to 40, which is where a reader of this layout looks for
  // ppsSample.
  EXPECT_EQ(offsetof(ConsumerAcqInfo, triggerSample), 36u);
  EXPECT_EQ(offsetof(ConsumerAcqInfo, secondTriggerSample), 38u);
  EXPECT_EQ(offsetof(ConsumerAcqInfo, ppsSample), 40u);
}

// The four fields lie within the first bytes of the state, at 0, 4, 8 and 10. The gaps show the
// room each has: four bytes for each of the first two and two bytes for producerStopped. A type
// change that alters one of these widths moves the fields behind it.
TEST(RecordLayout, ConsumerSharedStateIsFourWords) {
  EXPECT_EQ(offsetof(ConsumerSharedState, allocateBuffers), 0u);
  EXPECT_EQ(offsetof(ConsumerSharedState, pacingMode), 4u);
  EXPECT_EQ(offsetof(ConsumerSharedState, producerStopped), 8u);
  EXPECT_EQ(offsetof(ConsumerSharedState, currentFrameDescriptor), 10u);
  // The object is declared without braces, so the zeros below have to come from the type's own
  // initialisation and not from this line. Code that creates the state the same way can rely on
  // descriptor and pacing mode being 0 before anyone stores to them.
  ConsumerSharedState state;
  EXPECT_EQ(state.currentFrameDescriptor.load(), 0);
  EXPECT_EQ(state.pacingMode.load(), 0);
}

// Twelve values of eight bytes make 96, which the size check confirms. Dividing an offset by 8
// gives the index: PresetRefLevel at 56 is index 7, and PresetIQRecordLength at 64 is index 8.
TEST(RecordLayout, InstrumentLimitsAreTwelveEightByteValues) {
  EXPECT_EQ(sizeof(InstrumentLimits), 96u);
  EXPECT_EQ(offsetof(InstrumentLimits, PresetRefLevel), 56u);
  EXPECT_EQ(offsetof(InstrumentLimits, PresetIQRecordLength), 64u);
  // This offset shows that PresetIQRecordLength also takes a full eight bytes, 64 to 71. Two
  // four-byte fields in its place would keep the later offsets but break a reader that loads eight
  // bytes.
  EXPECT_EQ(offsetof(InstrumentLimits, PresetValue15), 72u);
  // Index 11 is the last value: 88 plus 8 is the size of 96. Anything added behind MaxVNAFreq
  // therefore shows up in the size check.
  EXPECT_EQ(offsetof(InstrumentLimits, MaxVNAFreq), 88u);
}

// Pins the start of the listed fields and the total size. The selections come first and the
// frequencies follow, so a field added among the selections can shift the frequencies behind it,
// which the checks at 32 and 88 would report.
TEST(RecordLayout, FreqSettingsFieldOrder) {
  EXPECT_EQ(offsetof(FreqSettings, LFPath), 0u);
  EXPECT_EQ(offsetof(FreqSettings, FilterBand), 4u);
  EXPECT_EQ(offsetof(FreqSettings, SecondLOSetting), 12u);
  EXPECT_EQ(offsetof(FreqSettings, RFPathSelected), 20u);
  // LO1HighSide and SwapIQ are neighbours of one byte each, at 24 and 25. Changing the first to a
  // four-byte type would move SwapIQ to 28, and a reader of byte 25 would then see part of the
  // first field.
  EXPECT_EQ(offsetof(FreqSettings, LO1HighSide), 24u);
  EXPECT_EQ(offsetof(FreqSettings, SwapIQ), 25u);
  // LO1Freq starts at 32 and not directly behind SwapIQ, because 32 is the next multiple of eight
  // after 25. A small field added in the bytes between could go in without moving this offset, so
  // the checks on the single-byte fields matter as well.
  EXPECT_EQ(offsetof(FreqSettings, LO1Freq), 32u);
  // TunedCenterFreq takes the last eight bytes, 88 to 95, and the size of 96 on the next line
  // shows that nothing follows it.
  EXPECT_EQ(offsetof(FreqSettings, TunedCenterFreq), 88u);
  EXPECT_EQ(sizeof(FreqSettings), 96u);
}

// The block of gain plan limits sits in the middle of HardwareInfo, so its size decides where the
// fields behind it land. The test pins the start of the block and the two DAC codes that come
// after it.
TEST(RecordLayout, HardwareInfoCarriesTheGainPlanLimits) {
  EXPECT_EQ(offsetof(HardwareInfo, LOArchitecture), 8u);
  EXPECT_EQ(offsetof(HardwareInfo, MaxCenterFreq), 16u);
  EXPECT_EQ(offsetof(HardwareInfo, GainPlanLimits), 56u);
  // The sum is written out to show where the offset comes from: the block starts at 56 and takes
  // 13 values of 8 bytes, 104 in total, which gives 160. With a fourteenth value the two DAC codes
  // would move from 160 and 164 to 168 and 172.
  EXPECT_EQ(offsetof(HardwareInfo, MaxRefOscDacCode), 56u + 13u * 8u);
  // The extra 4 is the width of MaxRefOscDacCode, so the two codes are adjacent without padding.
  // Widening the first to eight bytes would break this line but not the one above.
  EXPECT_EQ(offsetof(HardwareInfo, DefaultRefOscDacCode), 56u + 13u * 8u + 4u);
}

// Covers four more records, each by the offsets or the size listed here. Fields that are not
// listed are held in place just as far as they lie between two checked ones.
TEST(RecordLayout, BandAndTrackingRecords) {
  // LFPath, FilterBand, LO1HighSide and SwapIQ also occur in FreqSettings, and here each starts 16
  // bytes later: 16 for 0, 20 for 4, 40 for 24 and 41 for 25. The spacing among them is thus the
  // same in both records, so compare the two when one of them changes.
  EXPECT_EQ(offsetof(BandRecord, LFPath), 16u);
  EXPECT_EQ(offsetof(BandRecord, FilterBand), 20u);
  EXPECT_EQ(offsetof(BandRecord, LO1HighSide), 40u);
  EXPECT_EQ(offsetof(BandRecord, SwapIQ), 41u);
  // The three checks are spread over the record: RequestedFreq near the start, BridgePath at 72
  // and PfdFreq at 88. If just the later ones fail, the change lies between the last offset that
  // still holds and the first that does not.
  EXPECT_EQ(offsetof(TgSettings, RequestedFreq), 8u);
  EXPECT_EQ(offsetof(TgSettings, BridgePath), 72u);
  EXPECT_EQ(offsetof(TgSettings, PfdFreq), 88u);
  // LevelConstants is checked by size alone, 80 bytes, so exchanging two of its fields of equal
  // width would pass here.
  EXPECT_EQ(sizeof(LevelConstants), 80u);
  // The three settings checked here start 16 bytes apart, at 16, 32 and 48. A field inserted
  // before RF1dBAttenSetting can move all three, while one inserted after IFVGASetting can move
  // just LFVGASetting.
  EXPECT_EQ(offsetof(GainSettings, RF1dBAttenSetting), 16u);
  EXPECT_EQ(offsetof(GainSettings, IFVGASetting), 32u);
  EXPECT_EQ(offsetof(GainSettings, LFVGASetting), 48u);
}

}  // namespace
}  // namespace VYX_API::test
