// The calibration-table interfaces are reached by position in their tables
// of virtual functions from both device libraries: every operation must sit
// in its slot and keep its exact signature (the casts pin both).  The pairs
// that share one slot list (LO1 output power, RF 10/20 dB attenuators) are
// checked through each interface of the pair.

#include <gtest/gtest.h>

#include <string>

#include "api/tests/support/SlotTable.h"
#include "devices/common/CalibrationTableInterfaces.h"

namespace {

using VYX_API::test::ExpectSlots;
using VYX_API::test::SlotCase;
using VYX_API::test::VtableSlot;

// Shows the method the tests here share: a list with one row for each operation, then ExpectSlots
// on that list. A virtual function gets its position from the order of declarations in the
// interface, so adding, removing or moving one in the middle shifts those after it. A library
// built against the earlier order would then call a different function, with no compile or link
// error to warn of it.
TEST(CalibrationTableSlots, RFPathIFVGACalibConstant) {
  // A row holds the expected position, a label, and what VtableSlot gives for the member pointer.
  // The cast picks one overload and does not compile if the return type or a parameter differs, so
  // a changed signature stops the build while a changed order shows when the test runs. It also
  // accepts an operation inherited from an ordinary base class, because a pointer to a base member
  // converts to a pointer to a derived member.
  const SlotCase cases[] = {
      {1, "GetGainCorrection_dB", VtableSlot(static_cast<double (DSPL::iRFPathIFVGACalibConstant::*)(double)>(&DSPL::iRFPathIFVGACalibConstant::GetGainCorrection_dB))},
      {2, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(std::int32_t)>(&DSPL::iRFPathIFVGACalibConstant::InitCalibData))},
      {3, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(std::int32_t, const float*)>(&DSPL::iRFPathIFVGACalibConstant::SetCalibData))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(std::int32_t*, float**)>(&DSPL::iRFPathIFVGACalibConstant::GetCalibData))},
      {5, "GetTableInfo", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(std::int32_t, bool*, bool*, bool*, bool*)>(&DSPL::iRFPathIFVGACalibConstant::GetTableInfo))},
      {6, "Reserved6", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)()>(&DSPL::iRFPathIFVGACalibConstant::Reserved6))},
      {7, "IsSettingValid", VtableSlot(static_cast<bool (DSPL::iRFPathIFVGACalibConstant::*)(std::int32_t)>(&DSPL::iRFPathIFVGACalibConstant::IsSettingValid))},
      {8, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)()>(&DSPL::iRFPathIFVGACalibConstant::ReadFromDevice))},
      {9, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)()>(&DSPL::iRFPathIFVGACalibConstant::WriteToDevice))},
      {10, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(const char*)>(&DSPL::iRFPathIFVGACalibConstant::LoadFromFile))},
      {11, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFVGACalibConstant::*)(const char*)>(&DSPL::iRFPathIFVGACalibConstant::SaveToFile))},
  };
  // The number is one more than the last slot: 11 rows, numbered from 1, give 12. An operation
  // added at the end needs a new row and 13 here. Position 0 has no row; the virtual destructor
  // also takes room in the table although it is not listed, since a member pointer to a destructor
  // cannot be formed.
  ExpectSlots(cases, 12);
}

// The same name does not mean the same position in two interfaces. ReadFromDevice is in slot 7
// here and in slot 8 of the IF VGA interface, where IsSettingValid comes before it. Code that
// calls by number therefore has to know which interface it holds.
TEST(CalibrationTableSlots, RFPathIFAttenCalibConstant) {
  // The first two rows have the same signature, double taking double. If the two declarations
  // changed places the casts would still compile, and a caller would get the relative correction
  // for the absolute one; the position check is what tells them apart.
  const SlotCase cases[] = {
      {1, "GetAttenCorrection_dB", VtableSlot(static_cast<double (DSPL::iRFPathIFAttenCalibConstant::*)(double)>(&DSPL::iRFPathIFAttenCalibConstant::GetAttenCorrection_dB))},
      {2, "GetAttenCorrectionRelative_dB", VtableSlot(static_cast<double (DSPL::iRFPathIFAttenCalibConstant::*)(double)>(&DSPL::iRFPathIFAttenCalibConstant::GetAttenCorrectionRelative_dB))},
      {3, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)(std::int32_t, const float*)>(&DSPL::iRFPathIFAttenCalibConstant::SetCalibData))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)(std::int32_t*, float**)>(&DSPL::iRFPathIFAttenCalibConstant::GetCalibData))},
      {5, "GetTableInfo", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)(std::int32_t, bool*, bool*, bool*, bool*)>(&DSPL::iRFPathIFAttenCalibConstant::GetTableInfo))},
      {6, "Reserved6", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)()>(&DSPL::iRFPathIFAttenCalibConstant::Reserved6))},
      {7, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)()>(&DSPL::iRFPathIFAttenCalibConstant::ReadFromDevice))},
      {8, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)()>(&DSPL::iRFPathIFAttenCalibConstant::WriteToDevice))},
      {9, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathIFAttenCalibConstant::LoadFromFile))},
      {10, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathIFAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathIFAttenCalibConstant::SaveToFile))},
  };
  // Ten rows, so 10 + 1 = 11.
  ExpectSlots(cases, 11);
}

// A short interface in which the device and file operations already start at slot 3. An operation
// inserted after GetDAC would push four of them along: ReadFromDevice from 3 to 4, WriteToDevice
// from 4 to 5, and so on to SaveToFile at 7.
TEST(CalibrationTableSlots, RefOscCalibConstant) {
  // The last four rows run read, write, load, save. ReadFromDevice and WriteToDevice have the same
  // signature, and so do LoadFromFile and SaveToFile, so the compiler cannot notice a swap within
  // either couple. A swap of the first couple would turn a read by position into a write to the
  // device.
  const SlotCase cases[] = {
      {1, "SetDAC", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)(std::int32_t)>(&DSPL::iRefOscCalibConstant::SetDAC))},
      {2, "GetDAC", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)(std::int32_t*)>(&DSPL::iRefOscCalibConstant::GetDAC))},
      {3, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)()>(&DSPL::iRefOscCalibConstant::ReadFromDevice))},
      {4, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)()>(&DSPL::iRefOscCalibConstant::WriteToDevice))},
      {5, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)(const char*)>(&DSPL::iRefOscCalibConstant::LoadFromFile))},
      {6, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRefOscCalibConstant::*)(const char*)>(&DSPL::iRefOscCalibConstant::SaveToFile))},
  };
  // Six rows, so 6 + 1 = 7.
  ExpectSlots(cases, 7);
}

// Close to the 10 and 20 dB interfaces but not interchangeable with them. GetCalibDataForMode
// takes slot 5 here and moves GetCalibData to 6, where the pair has GetTableInfo. There is also a
// GetEnable after the file operations, which the pair does not have.
TEST(CalibrationTableSlots, RFPathRF1dBAttenCalibConstant) {
  // Gain_dB takes a bool and two doubles, while the pair's version takes two bools and a double. A
  // plain call with numbers would compile against either form through implicit conversion; the
  // cast accepts the exact one. The same goes for the unsigned first parameter of SetCalibData and
  // GetCalibData, to which a signed argument would convert silently.
  const SlotCase cases[] = {
      {1, "Gain_dB", VtableSlot(static_cast<double (DSPL::iRFPathRF1dBAttenCalibConstant::*)(bool, double, double)>(&DSPL::iRFPathRF1dBAttenCalibConstant::Gain_dB))},
      {2, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(bool, std::int32_t, const double*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::InitCalibData))},
      {3, "GetSettingValue", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::int32_t, float*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::GetSettingValue))},
      {4, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::uint32_t, std::int32_t, const float*, const double*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::SetCalibData))},
      {5, "GetCalibDataForMode", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::uint32_t, bool, std::int32_t*, float**, double**, double**)>(&DSPL::iRFPathRF1dBAttenCalibConstant::GetCalibDataForMode))},
      {6, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::uint32_t, std::int32_t*, float**, double**, double**)>(&DSPL::iRFPathRF1dBAttenCalibConstant::GetCalibData))},
      {7, "GetTableInfo", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::int32_t, bool*, bool*, bool*, bool*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::GetTableInfo))},
      {8, "Reserved8", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)()>(&DSPL::iRFPathRF1dBAttenCalibConstant::Reserved8))},
      {9, "IsIndexValid", VtableSlot(static_cast<bool (DSPL::iRFPathRF1dBAttenCalibConstant::*)(std::int32_t)>(&DSPL::iRFPathRF1dBAttenCalibConstant::IsIndexValid))},
      {10, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)()>(&DSPL::iRFPathRF1dBAttenCalibConstant::ReadFromDevice))},
      {11, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)()>(&DSPL::iRFPathRF1dBAttenCalibConstant::WriteToDevice))},
      {12, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::LoadFromFile))},
      {13, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRF1dBAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathRF1dBAttenCalibConstant::SaveToFile))},
      {14, "GetEnable", VtableSlot(static_cast<bool (DSPL::iRFPathRF1dBAttenCalibConstant::*)()>(&DSPL::iRFPathRF1dBAttenCalibConstant::GetEnable))},
  };
  // 14 rows, so 15. GetEnable in the last row stands after SaveToFile, so the file operations do
  // not mark the end of this table.
  ExpectSlots(cases, 15);
}

// An interface with a similar name, iIFChanRespNormCalibConstant, has its own test at the end. The
// two share operation names such as SetCalibData and GetCalibData but not their parameters, so a
// row cannot be copied from one list to the other.
TEST(CalibrationTableSlots, IFChanRespCalibConstant) {
  // GetCalibData and GetCalibDataForPath differ just in the first parameter, std::int32_t against
  // bool. Since the two types convert to each other, a call with either would compile even after
  // the declarations were mixed up. The exact casts in rows 3 and 4 prevent that: path number 2
  // passed as a bool, for example, would arrive as true.
  const SlotCase cases[] = {
      {1, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(std::int32_t, std::int32_t)>(&DSPL::iIFChanRespCalibConstant::InitCalibData))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(std::int32_t, double, double, double, std::int32_t, const float*)>(&DSPL::iIFChanRespCalibConstant::SetCalibData))},
      {3, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(std::int32_t, double*, double*, double*, std::int32_t*, float**, double*, bool*)>(&DSPL::iIFChanRespCalibConstant::GetCalibData))},
      {4, "GetCalibDataForPath", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(bool, double*, double*, double*, std::int32_t*, float**, double*, bool*)>(&DSPL::iIFChanRespCalibConstant::GetCalibDataForPath))},
      {5, "GetIFChRespCalDiffMaxToCenter", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(std::int32_t, double*)>(&DSPL::iIFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter))},
      {6, "GetEnable", VtableSlot(static_cast<bool (DSPL::iIFChanRespCalibConstant::*)()>(&DSPL::iIFChanRespCalibConstant::GetEnable))},
      {7, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)()>(&DSPL::iIFChanRespCalibConstant::ReadFromDevice))},
      {8, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)()>(&DSPL::iIFChanRespCalibConstant::WriteToDevice))},
      {9, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(const char*)>(&DSPL::iIFChanRespCalibConstant::LoadFromFile))},
      {10, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespCalibConstant::*)(const char*)>(&DSPL::iIFChanRespCalibConstant::SaveToFile))},
  };
  // Ten rows, so 11, the same end as the IF attenuator interface although the rows differ.
  ExpectSlots(cases, 11);
}

// Covers operations that take containers of the library by reference. The cast fixes the element
// types and the order of the four parameters of GetResponseTables, two vectors of 64-bit values
// followed by two matrices of 32-bit values.
TEST(CalibrationTableSlots, RFChanRespCalibConstant) {
  // The row for GetCalFrequencies comes after SaveToFile and has a void return. Placed among the
  // other queries it would move the device and file operations, for instance ReadFromDevice from
  // slot 5 to 6; at the end it leaves slots 1 to 8 where they are.
  const SlotCase cases[] = {
      {1, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)(bool, std::int32_t, const double*, std::int32_t, const double*)>(&DSPL::iRFChanRespCalibConstant::InitCalibData))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)(std::int32_t, std::int32_t, const float*)>(&DSPL::iRFChanRespCalibConstant::SetCalibData))},
      {3, "GetResponseTables", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)(DSPL::VecReal64&, DSPL::VecReal64&, DSPL::MatReal32&, DSPL::MatReal32&)>(&DSPL::iRFChanRespCalibConstant::GetResponseTables))},
      {4, "GetEnable", VtableSlot(static_cast<bool (DSPL::iRFChanRespCalibConstant::*)()>(&DSPL::iRFChanRespCalibConstant::GetEnable))},
      {5, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)()>(&DSPL::iRFChanRespCalibConstant::ReadFromDevice))},
      {6, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)()>(&DSPL::iRFChanRespCalibConstant::WriteToDevice))},
      {7, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)(const char*)>(&DSPL::iRFChanRespCalibConstant::LoadFromFile))},
      {8, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFChanRespCalibConstant::*)(const char*)>(&DSPL::iRFChanRespCalibConstant::SaveToFile))},
      {9, "GetCalFrequencies", VtableSlot(static_cast<void (DSPL::iRFChanRespCalibConstant::*)(DSPL::VecReal64&)>(&DSPL::iRFChanRespCalibConstant::GetCalFrequencies))},
  };
  // Nine rows, so 10. The bound includes GetCalFrequencies; counting to SaveToFile alone would
  // give 9.
  ExpectSlots(cases, 10);
}

// The longest list in these tests, 22 operations. An insertion near the top has the widest effect
// here: one new declaration before GetVGAGain_dB would move 21 operations by one slot.
TEST(CalibrationTableSlots, LFPathGainCalibConstant) {
  // Several neighbours can be told apart by position alone. GetAttenGain_dB and GetAttenGainAlt_dB
  // in slots 4 and 5 both take two bools and a double and return a double, so the casts would
  // accept them in either order. GetPathCalibData and GetPathCalibDataForRange in slots 16 and 17
  // differ just in a std::int32_t against a bool as first parameter, which the casts do keep
  // apart.
  const SlotCase cases[] = {
      {1, "Reserved1", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t, double)>(&DSPL::iLFPathGainCalibConstant::Reserved1))},
      {2, "GetVGAGain_dB", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(double)>(&DSPL::iLFPathGainCalibConstant::GetVGAGain_dB))},
      {3, "RFAttn1_dB", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(bool, float, double)>(&DSPL::iLFPathGainCalibConstant::RFAttn1_dB))},
      {4, "GetAttenGain_dB", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(bool, bool, double)>(&DSPL::iLFPathGainCalibConstant::GetAttenGain_dB))},
      {5, "GetAttenGainAlt_dB", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(bool, bool, double)>(&DSPL::iLFPathGainCalibConstant::GetAttenGainAlt_dB))},
      {6, "InterpolateGain", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(double, double)>(&DSPL::iLFPathGainCalibConstant::InterpolateGain))},
      {7, "GetGainForSetting", VtableSlot(static_cast<double (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, double)>(&DSPL::iLFPathGainCalibConstant::GetGainForSetting))},
      {8, "Reserved8", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(const char*)>(&DSPL::iLFPathGainCalibConstant::Reserved8))},
      {9, "GetSettingValue", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t, float*)>(&DSPL::iLFPathGainCalibConstant::GetSettingValue))},
      {10, "SetVGACalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, const float*)>(&DSPL::iLFPathGainCalibConstant::SetVGACalibData))},
      {11, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t, std::int32_t, const float*, const double*)>(&DSPL::iLFPathGainCalibConstant::SetCalibData))},
      {12, "GetCalibDataForMode", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, bool, std::int32_t, std::int32_t*, float**, double**, double**)>(&DSPL::iLFPathGainCalibConstant::GetCalibDataForMode))},
      {13, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t, std::int32_t*, float**, double**, double**)>(&DSPL::iLFPathGainCalibConstant::GetCalibData))},
      {14, "SetPathCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t, const float*)>(&DSPL::iLFPathGainCalibConstant::SetPathCalibData))},
      {15, "GetRangeIds", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t*, std::int32_t**)>(&DSPL::iLFPathGainCalibConstant::GetRangeIds))},
      {16, "GetPathCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(std::int32_t, std::int32_t*, float**, double**)>(&DSPL::iLFPathGainCalibConstant::GetPathCalibData))},
      {17, "GetPathCalibDataForRange", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(bool, std::int32_t*, float**, double**)>(&DSPL::iLFPathGainCalibConstant::GetPathCalibDataForRange))},
      {18, "GetEnable", VtableSlot(static_cast<bool (DSPL::iLFPathGainCalibConstant::*)()>(&DSPL::iLFPathGainCalibConstant::GetEnable))},
      {19, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)()>(&DSPL::iLFPathGainCalibConstant::ReadFromDevice))},
      {20, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)()>(&DSPL::iLFPathGainCalibConstant::WriteToDevice))},
      {21, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(const char*)>(&DSPL::iLFPathGainCalibConstant::LoadFromFile))},
      {22, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLFPathGainCalibConstant::*)(const char*)>(&DSPL::iLFPathGainCalibConstant::SaveToFile))},
  };
  // 22 rows, so 23. Reserved1 and Reserved8 count like the others: removing a reserved operation
  // would pull the later ones forward, so they have to stay declared even if nobody calls them.
  ExpectSlots(cases, 23);
}

// Checks the interface with the widest mix of return types: double, bool, std::int32_t and a
// status. A caller by position relies on the return type as much as on the slot, because a double
// usually comes back in a different register from an integer.
TEST(CalibrationTableSlots, RFPathGainCalibConstant) {
  // GetCombination takes three bools by value and returns the number, while GetCombinationSettings
  // takes the number and returns three bools through pointers. They sit in slots 9 and 11 with
  // Reserved10 between them. Reserved12 returns a bool, not a status, so its cast differs from
  // that of Reserved10.
  const SlotCase cases[] = {
      {1, "GetGain_dB", VtableSlot(static_cast<double (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, double)>(&DSPL::iRFPathGainCalibConstant::GetGain_dB))},
      {2, "GetGainForSettings_dB", VtableSlot(static_cast<double (DSPL::iRFPathGainCalibConstant::*)(bool, bool, bool, double)>(&DSPL::iRFPathGainCalibConstant::GetGainForSettings_dB))},
      {3, "GetLowIFPathDelta", VtableSlot(static_cast<double (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::GetLowIFPathDelta))},
      {4, "IsLegacyFormat", VtableSlot(static_cast<bool (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::IsLegacyFormat))},
      {5, "UpdateLowIFPathDelta", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::UpdateLowIFPathDelta))},
      {6, "SetFreqs", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, const double*)>(&DSPL::iRFPathGainCalibConstant::SetFreqs))},
      {7, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, std::int32_t, const float*)>(&DSPL::iRFPathGainCalibConstant::SetCalibData))},
      {8, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, std::int32_t*, float**, double**)>(&DSPL::iRFPathGainCalibConstant::GetCalibData))},
      {9, "GetCombination", VtableSlot(static_cast<std::int32_t (DSPL::iRFPathGainCalibConstant::*)(bool, bool, bool)>(&DSPL::iRFPathGainCalibConstant::GetCombination))},
      {10, "Reserved10", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::Reserved10))},
      {11, "GetCombinationSettings", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, bool*, bool*, bool*)>(&DSPL::iRFPathGainCalibConstant::GetCombinationSettings))},
      {12, "Reserved12", VtableSlot(static_cast<bool (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::Reserved12))},
      {13, "GetCalLevel", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(std::int32_t, float*)>(&DSPL::iRFPathGainCalibConstant::GetCalLevel))},
      {14, "IsLoaded", VtableSlot(static_cast<bool (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::IsLoaded))},
      {15, "FindBand", VtableSlot(static_cast<bool (DSPL::iRFPathGainCalibConstant::*)(double, double*, double*)>(&DSPL::iRFPathGainCalibConstant::FindBand))},
      {16, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::ReadFromDevice))},
      {17, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)()>(&DSPL::iRFPathGainCalibConstant::WriteToDevice))},
      {18, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(const char*)>(&DSPL::iRFPathGainCalibConstant::LoadFromFile))},
      {19, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainCalibConstant::*)(const char*)>(&DSPL::iRFPathGainCalibConstant::SaveToFile))},
  };
  // 19 rows, so 20.
  ExpectSlots(cases, 20);
}

// Has no ReadFromDevice, so WriteToDevice follows the gain query directly in slot 2. Code that
// expects the usual run of four, with the write one slot after the read, does not fit this
// interface.
TEST(CalibrationTableSlots, RFPathRFAttenCalibConstant) {
  // GetAttenGain_dB takes two doubles. Exchanging their meaning would change neither cast nor
  // slot, so the order of the two arguments is not something these rows can pin.
  const SlotCase cases[] = {
      {1, "GetAttenGain_dB", VtableSlot(static_cast<double (DSPL::iRFPathRFAttenCalibConstant::*)(double, double)>(&DSPL::iRFPathRFAttenCalibConstant::GetAttenGain_dB))},
      {2, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRFAttenCalibConstant::*)()>(&DSPL::iRFPathRFAttenCalibConstant::WriteToDevice))},
      {3, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRFAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathRFAttenCalibConstant::LoadFromFile))},
      {4, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathRFAttenCalibConstant::*)(const char*)>(&DSPL::iRFPathRFAttenCalibConstant::SaveToFile))},
  };
  // Four rows, so 5, the smallest number used in these tests.
  ExpectSlots(cases, 5);
}

// The fixed-size operations here pass single values where other interfaces pass arrays:
// SetCalibData takes a double and three floats, and GetCalibData returns the same four through
// pointers. The casts keep float from becoming double, which implicit conversion would hide in an
// ordinary call.
TEST(CalibrationTableSlots, RFPathGainNormCalibConstant) {
  // SetAuxValue and SetCurrentTemperature in slots 11 and 12 are both void and both take one
  // double. If they changed places, a temperature sent by position would arrive as the other
  // value, with no status returned to show it; the numbers in these two rows are the one guard.
  // Reserved1 returns a double and GetInternalAlignmentAbsoluteLevel_dBm a float, so those two
  // cannot be exchanged unnoticed.
  const SlotCase cases[] = {
      {1, "Reserved1", VtableSlot(static_cast<double (DSPL::iRFPathGainNormCalibConstant::*)()>(&DSPL::iRFPathGainNormCalibConstant::Reserved1))},
      {2, "GetInternalAlignmentAbsoluteLevel_dBm", VtableSlot(static_cast<float (DSPL::iRFPathGainNormCalibConstant::*)(bool, bool)>(&DSPL::iRFPathGainNormCalibConstant::GetInternalAlignmentAbsoluteLevel_dBm))},
      {3, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(std::int32_t)>(&DSPL::iRFPathGainNormCalibConstant::InitCalibData))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(std::int32_t, double*, float*, float*, float*)>(&DSPL::iRFPathGainNormCalibConstant::GetCalibData))},
      {5, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(std::int32_t, double, float, float, float)>(&DSPL::iRFPathGainNormCalibConstant::SetCalibData))},
      {6, "GetTableInfo", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(std::int32_t, bool*, bool*, bool*, bool*)>(&DSPL::iRFPathGainNormCalibConstant::GetTableInfo))},
      {7, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)()>(&DSPL::iRFPathGainNormCalibConstant::Reserved7))},
      {8, "SetAlignLevels", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(std::int32_t, const float*)>(&DSPL::iRFPathGainNormCalibConstant::SetAlignLevels))},
      {9, "SetHeadroom", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(float, float)>(&DSPL::iRFPathGainNormCalibConstant::SetHeadroom))},
      {10, "GetHeadroom", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(float*, float*)>(&DSPL::iRFPathGainNormCalibConstant::GetHeadroom))},
      {11, "SetAuxValue", VtableSlot(static_cast<void (DSPL::iRFPathGainNormCalibConstant::*)(double)>(&DSPL::iRFPathGainNormCalibConstant::SetAuxValue))},
      {12, "SetCurrentTemperature", VtableSlot(static_cast<void (DSPL::iRFPathGainNormCalibConstant::*)(double)>(&DSPL::iRFPathGainNormCalibConstant::SetCurrentTemperature))},
      {13, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)()>(&DSPL::iRFPathGainNormCalibConstant::ReadFromDevice))},
      {14, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)()>(&DSPL::iRFPathGainNormCalibConstant::WriteToDevice))},
      {15, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(const char*)>(&DSPL::iRFPathGainNormCalibConstant::LoadFromFile))},
      {16, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iRFPathGainNormCalibConstant::*)(const char*)>(&DSPL::iRFPathGainNormCalibConstant::SaveToFile))},
  };
  // 16 rows, so 17.
  ExpectSlots(cases, 17);
}

// To be read together with the next test. The two interfaces agree in slots 1 to 5 and part at
// slot 6, which is GetEnable here.
TEST(CalibrationTableSlots, PRBSNormCalibConstant) {
  // The reserved operations in this list take arguments: Reserved3, Reserved5 and Reserved7 a
  // std::int32_t, Reserved8 a double. The casts hold them to that, because how arguments are
  // passed is part of what a caller by position depends on. ReservedFalse is a bool and carries no
  // number in its name.
  const SlotCase cases[] = {
      {1, "Resize", VtableSlot(static_cast<void (DSPL::iPRBSNormCalibConstant::*)(std::int32_t, std::int32_t)>(&DSPL::iPRBSNormCalibConstant::Resize))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(std::int32_t, const DSPL::VecReal32&, const DSPL::VecReal32&, double, double, double, double, bool)>(&DSPL::iPRBSNormCalibConstant::SetCalibData))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(std::int32_t)>(&DSPL::iPRBSNormCalibConstant::Reserved3))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(std::int32_t, std::int32_t*, double**, float**, float**)>(&DSPL::iPRBSNormCalibConstant::GetCalibData))},
      {5, "Reserved5", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(std::int32_t)>(&DSPL::iPRBSNormCalibConstant::Reserved5))},
      {6, "GetEnable", VtableSlot(static_cast<bool (DSPL::iPRBSNormCalibConstant::*)()>(&DSPL::iPRBSNormCalibConstant::GetEnable))},
      {7, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(std::int32_t)>(&DSPL::iPRBSNormCalibConstant::Reserved7))},
      {8, "Reserved8", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(double)>(&DSPL::iPRBSNormCalibConstant::Reserved8))},
      {9, "ReservedFalse", VtableSlot(static_cast<bool (DSPL::iPRBSNormCalibConstant::*)()>(&DSPL::iPRBSNormCalibConstant::ReservedFalse))},
      {10, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)()>(&DSPL::iPRBSNormCalibConstant::ReadFromDevice))},
      {11, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)()>(&DSPL::iPRBSNormCalibConstant::WriteToDevice))},
      {12, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(const char*)>(&DSPL::iPRBSNormCalibConstant::LoadFromFile))},
      {13, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iPRBSNormCalibConstant::*)(const char*)>(&DSPL::iPRBSNormCalibConstant::SaveToFile))},
  };
  // 13 rows, so 14; the interface in the next test ends one later.
  ExpectSlots(cases, 14);
}

// SetValue in slot 6 pushes the operations after it back by one compared with the PRBS interface.
// GetEnable moves from 6 to 7 and SaveToFile from 13 to 14. A caller that used the PRBS numbers on
// this table would reach SetValue when asking for GetEnable, and pass no argument to it.
TEST(CalibrationTableSlots, HighPhaseCalibConstant) {
  // The digits in the names are not positions here: Reserved7 is in slot 8 and Reserved8 in slot
  // 9, because the names agree with the PRBS interface while the slots do not. Go by the first
  // column when adding a row. The default checks share one template for both interfaces and rely
  // on these equal names.
  const SlotCase cases[] = {
      {1, "Resize", VtableSlot(static_cast<void (DSPL::iHighPhaseCalibConstant::*)(std::int32_t, std::int32_t)>(&DSPL::iHighPhaseCalibConstant::Resize))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(std::int32_t, const DSPL::VecReal32&, const DSPL::VecReal32&, double, double, double, double, bool)>(&DSPL::iHighPhaseCalibConstant::SetCalibData))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(std::int32_t)>(&DSPL::iHighPhaseCalibConstant::Reserved3))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(std::int32_t, std::int32_t*, double**, float**, float**)>(&DSPL::iHighPhaseCalibConstant::GetCalibData))},
      {5, "Reserved5", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(std::int32_t)>(&DSPL::iHighPhaseCalibConstant::Reserved5))},
      {6, "SetValue", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(double)>(&DSPL::iHighPhaseCalibConstant::SetValue))},
      {7, "GetEnable", VtableSlot(static_cast<bool (DSPL::iHighPhaseCalibConstant::*)()>(&DSPL::iHighPhaseCalibConstant::GetEnable))},
      {8, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(std::int32_t)>(&DSPL::iHighPhaseCalibConstant::Reserved7))},
      {9, "Reserved8", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(double)>(&DSPL::iHighPhaseCalibConstant::Reserved8))},
      {10, "ReservedFalse", VtableSlot(static_cast<bool (DSPL::iHighPhaseCalibConstant::*)()>(&DSPL::iHighPhaseCalibConstant::ReservedFalse))},
      {11, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)()>(&DSPL::iHighPhaseCalibConstant::ReadFromDevice))},
      {12, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)()>(&DSPL::iHighPhaseCalibConstant::WriteToDevice))},
      {13, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(const char*)>(&DSPL::iHighPhaseCalibConstant::LoadFromFile))},
      {14, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHighPhaseCalibConstant::*)(const char*)>(&DSPL::iHighPhaseCalibConstant::SaveToFile))},
  };
  // 14 rows, so 15, one more than for the PRBS interface because of SetValue.
  ExpectSlots(cases, 15);
}

// Starts like the PRBS interface, with the same signatures for Resize, SetCalibData and
// GetCalibData in slots 1, 2 and 4. It stops after slot 7 and has no device or file operations, so
// code written for the longer table would index past the listed operations.
TEST(CalibrationTableSlots, HDRNormConstant) {
  // Reserved3 and Reserved5 take no argument here but a std::int32_t in the PRBS interface, so
  // these casts cannot be shared with that list. IsValid in slot 6 has the same signature as
  // ReservedFalse in slot 7; a swap of the two would compile and show in the positions.
  const SlotCase cases[] = {
      {1, "Resize", VtableSlot(static_cast<void (DSPL::iHDRNormConstant::*)(std::int32_t, std::int32_t)>(&DSPL::iHDRNormConstant::Resize))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHDRNormConstant::*)(std::int32_t, const DSPL::VecReal32&, const DSPL::VecReal32&, double, double, double, double, bool)>(&DSPL::iHDRNormConstant::SetCalibData))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHDRNormConstant::*)()>(&DSPL::iHDRNormConstant::Reserved3))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHDRNormConstant::*)(std::int32_t, std::int32_t*, double**, float**, float**)>(&DSPL::iHDRNormConstant::GetCalibData))},
      {5, "Reserved5", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iHDRNormConstant::*)()>(&DSPL::iHDRNormConstant::Reserved5))},
      {6, "IsValid", VtableSlot(static_cast<bool (DSPL::iHDRNormConstant::*)()>(&DSPL::iHDRNormConstant::IsValid))},
      {7, "ReservedFalse", VtableSlot(static_cast<bool (DSPL::iHDRNormConstant::*)()>(&DSPL::iHDRNormConstant::ReservedFalse))},
  };
  // Seven rows, so 8.
  ExpectSlots(cases, 8);
}

// Seven of the twelve operations are reserved ones, and they hold the used ones in place:
// GetPowerTable at 5, SetPowerTable at 6, GetEnable at 11. Taking out Reserved7 to Reserved10, for
// example, would move GetEnable from 11 to 7.
TEST(CalibrationTableSlots, TGFlatnessCalibConstant) {
  // Gain_dB returns nothing and gives its three results through pointers to std::int32_t, all of
  // one type, so the cast cannot tell their order. GetPowerTable takes a std::int32_t** because it
  // hands out a pointer, while SetPowerTable takes a pointer to const data. GetEnable exists here
  // just in the form that returns a status and writes a bool.
  const SlotCase cases[] = {
      {1, "Gain_dB", VtableSlot(static_cast<void (DSPL::iTGFlatnessCalibConstant::*)(double, double, std::int32_t*, std::int32_t*, std::int32_t*)>(&DSPL::iTGFlatnessCalibConstant::Gain_dB))},
      {2, "Reserved2", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved2))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved3))},
      {4, "Reserved4", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved4))},
      {5, "GetPowerTable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)(std::int32_t, std::int32_t*, std::int32_t**)>(&DSPL::iTGFlatnessCalibConstant::GetPowerTable))},
      {6, "SetPowerTable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)(std::int32_t, std::int32_t, const std::int32_t*)>(&DSPL::iTGFlatnessCalibConstant::SetPowerTable))},
      {7, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved7))},
      {8, "Reserved8", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved8))},
      {9, "Reserved9", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved9))},
      {10, "Reserved10", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)()>(&DSPL::iTGFlatnessCalibConstant::Reserved10))},
      {11, "GetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)(bool*)>(&DSPL::iTGFlatnessCalibConstant::GetEnable))},
      {12, "SetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iTGFlatnessCalibConstant::*)(bool)>(&DSPL::iTGFlatnessCalibConstant::SetEnable))},
  };
  // Twelve rows, so 13. SetEnable is the last row; this interface has no device or file operations
  // after it.
  ExpectSlots(cases, 13);
}

// The set operations come in two steps, frequencies in slot 1 and settings in slot 2, and differ
// in element type: const double* against const float*. The casts therefore notice if the two are
// exchanged, even though both start with a std::int32_t.
TEST(CalibrationTableSlots, VcoCalibConstant) {
  // GetPointCount and GetRowCount, slots 4 and 5, have equal signatures, so a swap passes the
  // casts and is caught by position. GetTable takes a float* and a double*, not the float** and
  // double** of other tables, and the cast keeps that extra level of pointer from slipping in.
  const SlotCase cases[] = {
      {1, "SetFreqList", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)(std::int32_t, const double*)>(&DSPL::iVcoCalibConstant::SetFreqList))},
      {2, "SetSettings", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)(std::int32_t, const float*)>(&DSPL::iVcoCalibConstant::SetSettings))},
      {3, "GetTable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)(std::int32_t*, float*, double*)>(&DSPL::iVcoCalibConstant::GetTable))},
      {4, "GetPointCount", VtableSlot(static_cast<std::int32_t (DSPL::iVcoCalibConstant::*)()>(&DSPL::iVcoCalibConstant::GetPointCount))},
      {5, "GetRowCount", VtableSlot(static_cast<std::int32_t (DSPL::iVcoCalibConstant::*)()>(&DSPL::iVcoCalibConstant::GetRowCount))},
      {6, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)()>(&DSPL::iVcoCalibConstant::ReadFromDevice))},
      {7, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)()>(&DSPL::iVcoCalibConstant::WriteToDevice))},
      {8, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)(const char*)>(&DSPL::iVcoCalibConstant::LoadFromFile))},
      {9, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVcoCalibConstant::*)(const char*)>(&DSPL::iVcoCalibConstant::SaveToFile))},
  };
  // Nine rows, so 10.
  ExpectSlots(cases, 10);
}

// GetEnable appears twice, as two overloads far apart: slot 8 returns a status and writes through
// a bool pointer, slot 14 returns the bool. Two functions of one name are still two entries in the
// table, and a caller by position must choose the number that fits its arguments.
TEST(CalibrationTableSlots, VNAOnePortCalibConstant) {
  // Without the cast, &GetEnable would be ambiguous between the overloads; the target type of the
  // cast selects one. The same label stands in rows 8 and 14, so the number is what identifies the
  // row. SetBandLevels and SetBand0Levels also look alike, but the second has no leading
  // std::int32_t.
  const SlotCase cases[] = {
      {1, "Reserved1", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::Reserved1))},
      {2, "SetBandLevelRecord", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(std::int32_t, const VYX_API::TgLevelLimits*)>(&DSPL::iVNAOnePortCalibConstant::SetBandLevelRecord))},
      {3, "SetBandLevels", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(std::int32_t, double, double)>(&DSPL::iVNAOnePortCalibConstant::SetBandLevels))},
      {4, "SetBand0Levels", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(double, double)>(&DSPL::iVNAOnePortCalibConstant::SetBand0Levels))},
      {5, "SetMeasuredData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(std::int32_t, std::int32_t, std::int32_t, const double*, const double*, const double*)>(&DSPL::iVNAOnePortCalibConstant::SetMeasuredData))},
      {6, "Reserved6", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::Reserved6))},
      {7, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::Reserved7))},
      {8, "GetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(bool*)>(&DSPL::iVNAOnePortCalibConstant::GetEnable))},
      {9, "SetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(bool)>(&DSPL::iVNAOnePortCalibConstant::SetEnable))},
      {10, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::ReadFromDevice))},
      {11, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::WriteToDevice))},
      {12, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(const char*)>(&DSPL::iVNAOnePortCalibConstant::LoadFromFile))},
      {13, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iVNAOnePortCalibConstant::*)(const char*)>(&DSPL::iVNAOnePortCalibConstant::SaveToFile))},
      {14, "GetEnable", VtableSlot(static_cast<bool (DSPL::iVNAOnePortCalibConstant::*)()>(&DSPL::iVNAOnePortCalibConstant::GetEnable))},
  };
  // 14 rows, so 15. Both GetEnable overloads count.
  ExpectSlots(cases, 15);
}

// Both interfaces of the pair.
template <class Interface>
void ExpectLo1OutputPowerSlots() {
  // The names depend on Interface, so the casts are checked when the template is instantiated,
  // separately for each type that uses it. If one interface of the pair changed a signature, the
  // build would stop at that instantiation while the other remained correct. Rows 5 and 12 again
  // select the two GetEnable overloads.
  const SlotCase cases[] = {
      {1, "Reserved1", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::Reserved1))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(std::int32_t, const double*, const std::int32_t*, const std::int32_t*)>(&Interface::SetCalibData))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::Reserved3))},
      {4, "Reserved4", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::Reserved4))},
      {5, "GetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(bool*)>(&Interface::GetEnable))},
      {6, "SetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(bool)>(&Interface::SetEnable))},
      {7, "GetOutputLevel", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(double, std::int32_t*, std::int32_t*)>(&Interface::GetOutputLevel))},
      {8, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::ReadFromDevice))},
      {9, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::WriteToDevice))},
      {10, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(const char*)>(&Interface::LoadFromFile))},
      {11, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(const char*)>(&Interface::SaveToFile))},
      {12, "GetEnable", VtableSlot(static_cast<bool (Interface::*)()>(&Interface::GetEnable))},
  };
  // Twelve rows, so 13 for either type. An operation added to one interface of the pair alone
  // would need a list of its own, because this number and the rows are shared.
  ExpectSlots(cases, 13);
}

// A shared slot list does not make the two types interchangeable: the default checks assert that a
// pointer to the MFC interface does not convert to this one.
TEST(CalibrationTableSlots, Lo1OutputPowerCalibConstant) { ExpectLo1OutputPowerSlots<DSPL::iLo1OutputPowerCalibConstant>(); }

// A separate test for the second type, so a failure names the interface whose order changed.
TEST(CalibrationTableSlots, Lo1MFCOutputPowerCalibConstant) { ExpectLo1OutputPowerSlots<DSPL::iLo1MFCOutputPowerCalibConstant>(); }

// Export and import stand in slots 1 and 2, ahead of the enable and storage operations, and the
// queries IsSupported, GetCount and GetEntry follow the file operations in slots 11 to 13. A
// reader of the entries by position uses 12 for the count and 13 for an entry.
TEST(CalibrationTableSlots, Lo1VcoFreqOverrideCalibConstant) {
  // ExportCSV and ImportCSV take a std::string by value, which is passed in another way than the
  // const char* of LoadFromFile; a caller by position has to build the string object itself. The
  // two have equal signatures, so exchanging them would compile and turn an export into an import.
  // The casts need the <string> header for that type.
  const SlotCase cases[] = {
      {1, "ExportCSV", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(std::string)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::ExportCSV))},
      {2, "ImportCSV", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(std::string)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::ImportCSV))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::Reserved3))},
      {4, "Reserved4", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::Reserved4))},
      {5, "GetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(bool*)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::GetEnable))},
      {6, "SetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(bool)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::SetEnable))},
      {7, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::ReadFromDevice))},
      {8, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::WriteToDevice))},
      {9, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(const char*)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::LoadFromFile))},
      {10, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(const char*)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::SaveToFile))},
      {11, "IsSupported", VtableSlot(static_cast<bool (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::IsSupported))},
      {12, "GetCount", VtableSlot(static_cast<std::int32_t (DSPL::iLo1VcoFreqOverrideCalibConstant::*)()>(&DSPL::iLo1VcoFreqOverrideCalibConstant::GetCount))},
      {13, "GetEntry", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1VcoFreqOverrideCalibConstant::*)(std::int32_t, double*, double*, double*, std::int32_t*)>(&DSPL::iLo1VcoFreqOverrideCalibConstant::GetEntry))},
  };
  // 13 rows, so 14.
  ExpectSlots(cases, 14);
}

// GetEnable is again present as two overloads, here in slots 3 and 9. The status form stands next
// to SetEnable and the bool form comes after SaveToFile, followed by the operations on entries,
// the DAC code and the detector reading.
TEST(CalibrationTableSlots, Lo1MFCVgaDacSetting) {
  // The casts hold the integer widths apart: GetEntry writes a std::uint16_t and SetDacCode takes
  // one, while SetCalibData has a std::int32_t as its last parameter. If GetEntry were widened to
  // 32 bits, a caller with a 16-bit variable would have two bytes beyond it overwritten. Reserved1
  // and Reserved2 take a std::string by value.
  const SlotCase cases[] = {
      {1, "Reserved1", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::string)>(&DSPL::iLo1MFCVgaDacSetting::Reserved1))},
      {2, "Reserved2", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::string)>(&DSPL::iLo1MFCVgaDacSetting::Reserved2))},
      {3, "GetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(bool*)>(&DSPL::iLo1MFCVgaDacSetting::GetEnable))},
      {4, "SetEnable", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(bool)>(&DSPL::iLo1MFCVgaDacSetting::SetEnable))},
      {5, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)()>(&DSPL::iLo1MFCVgaDacSetting::ReadFromDevice))},
      {6, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)()>(&DSPL::iLo1MFCVgaDacSetting::WriteToDevice))},
      {7, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(const char*)>(&DSPL::iLo1MFCVgaDacSetting::LoadFromFile))},
      {8, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(const char*)>(&DSPL::iLo1MFCVgaDacSetting::SaveToFile))},
      {9, "GetEnable", VtableSlot(static_cast<bool (DSPL::iLo1MFCVgaDacSetting::*)()>(&DSPL::iLo1MFCVgaDacSetting::GetEnable))},
      {10, "GetCount", VtableSlot(static_cast<std::int32_t (DSPL::iLo1MFCVgaDacSetting::*)()>(&DSPL::iLo1MFCVgaDacSetting::GetCount))},
      {11, "GetEntry", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::int32_t, double*, std::uint16_t*)>(&DSPL::iLo1MFCVgaDacSetting::GetEntry))},
      {12, "SetDacCode", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::uint16_t)>(&DSPL::iLo1MFCVgaDacSetting::SetDacCode))},
      {13, "ReadPowerDetector", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(double*)>(&DSPL::iLo1MFCVgaDacSetting::ReadPowerDetector))},
      {14, "SetPointCount", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::int32_t)>(&DSPL::iLo1MFCVgaDacSetting::SetPointCount))},
      {15, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iLo1MFCVgaDacSetting::*)(std::int32_t, double, std::int32_t)>(&DSPL::iLo1MFCVgaDacSetting::SetCalibData))},
  };
  // 15 rows, so 16.
  ExpectSlots(cases, 16);
}

// Both interfaces of the pair.
template <class Interface>
void ExpectRFPathStepAttenSlots() {
  // These rows match the 1 dB interface in name up to slot 4, then move apart: GetCalibData is 5
  // here and 6 there, SaveToFile 12 here and 13 there. Gain_dB in slot 1 already differs in its
  // second parameter, a bool here. Being dependent on Interface, the rows are compiled once for
  // each type of the pair.
  const SlotCase cases[] = {
      {1, "Gain_dB", VtableSlot(static_cast<double (Interface::*)(bool, bool, double)>(&Interface::Gain_dB))},
      {2, "InitCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(bool, std::int32_t, const double*)>(&Interface::InitCalibData))},
      {3, "GetSettingValue", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(std::int32_t, float*)>(&Interface::GetSettingValue))},
      {4, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(std::uint32_t, std::int32_t, const float*, const double*)>(&Interface::SetCalibData))},
      {5, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(std::uint32_t, std::int32_t*, float**, double**, double**)>(&Interface::GetCalibData))},
      {6, "GetTableInfo", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(std::int32_t, bool*, bool*, bool*, bool*)>(&Interface::GetTableInfo))},
      {7, "Reserved7", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::Reserved7))},
      {8, "IsIndexValid", VtableSlot(static_cast<bool (Interface::*)(std::int32_t)>(&Interface::IsIndexValid))},
      {9, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::ReadFromDevice))},
      {10, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)()>(&Interface::WriteToDevice))},
      {11, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(const char*)>(&Interface::LoadFromFile))},
      {12, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (Interface::*)(const char*)>(&Interface::SaveToFile))},
  };
  // Twelve rows, so 13, against 15 for the 1 dB interface, which has GetCalibDataForMode and
  // GetEnable in addition.
  ExpectSlots(cases, 13);
}

// Both attenuator types have to keep this order. Code that picks the 10 or 20 dB table and then
// calls by number uses the same numbers for either one.
TEST(CalibrationTableSlots, RFPathRF20dBAttenCalibConstant) { ExpectRFPathStepAttenSlots<DSPL::iRFPathRF20dBAttenCalibConstant>(); }

// The type is the one thing that differs from the test above, so if one of the two fails alone,
// the interfaces no longer share their slot list.
TEST(CalibrationTableSlots, RFPathRF10dBAttenCalibConstant) { ExpectRFPathStepAttenSlots<DSPL::iRFPathRF10dBAttenCalibConstant>(); }

// InitCalibData has the same name, parameters and slot as in iIFChanRespCalibConstant but returns
// void instead of a status. A caller that treated this table as the other one would read a status
// that was never returned.
TEST(CalibrationTableSlots, IFChanRespNormCalibConstant) {
  // SetCalibData takes one VecReal32 and GetCalibData one float**, where the PRBS and HDR
  // interfaces have two of each. Reserved3, Reserved5 and Reserved6 share a signature without
  // arguments, so the slot number is what separates them. ReservedFalse in slot 7 returns a bool
  // and stands directly before the device operations.
  const SlotCase cases[] = {
      {1, "InitCalibData", VtableSlot(static_cast<void (DSPL::iIFChanRespNormCalibConstant::*)(std::int32_t, std::int32_t)>(&DSPL::iIFChanRespNormCalibConstant::InitCalibData))},
      {2, "SetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)(std::int32_t, const DSPL::VecReal32&, double, double, double, double, bool)>(&DSPL::iIFChanRespNormCalibConstant::SetCalibData))},
      {3, "Reserved3", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::Reserved3))},
      {4, "GetCalibData", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)(std::int32_t, std::int32_t*, double**, float**)>(&DSPL::iIFChanRespNormCalibConstant::GetCalibData))},
      {5, "Reserved5", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::Reserved5))},
      {6, "Reserved6", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::Reserved6))},
      {7, "ReservedFalse", VtableSlot(static_cast<bool (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::ReservedFalse))},
      {8, "ReadFromDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::ReadFromDevice))},
      {9, "WriteToDevice", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)()>(&DSPL::iIFChanRespNormCalibConstant::WriteToDevice))},
      {10, "LoadFromFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)(const char*)>(&DSPL::iIFChanRespNormCalibConstant::LoadFromFile))},
      {11, "SaveToFile", VtableSlot(static_cast<VYX_API::ReturnStatus (DSPL::iIFChanRespNormCalibConstant::*)(const char*)>(&DSPL::iIFChanRespNormCalibConstant::SaveToFile))},
  };
  // Eleven rows, so 12.
  ExpectSlots(cases, 12);
}

}  // namespace
