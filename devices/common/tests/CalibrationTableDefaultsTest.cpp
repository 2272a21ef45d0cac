// Every default body of the calibration-table interfaces: what a table that
// overrides nothing answers through its interface, and that the default
// leaves the caller's arguments alone.  Each interface is only abstract in
// its destructor, so an empty derived class is a complete table.

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "devices/common/CalibrationTableInterfaces.h"
#include "devices/common/HardwareRecords.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

// Stands in for a table that overrides nothing. It declares no member of its own, so a call made
// through the interface runs the body that the interface itself supplies. The implicit destructor
// overrides the interface's pure virtual one, which is what lets an object be created; one more
// pure operation in Interface would make Bare abstract as well.
template <class Interface>
struct Bare final : Interface {};

// Folds one check over the whole pack with &&, at compile time, so a single interface that breaks
// the rule turns the result false. The interfaces are passed as types and no object is built.
template <class... Interfaces>
constexpr bool AbstractOnlyInTheDestructor() {
  // The two halves catch opposite changes. If an interface lost its pure destructor it could be
  // instantiated by itself and the first half fails; if it gained a pure operation,
  // Bare<Interface> would stay abstract and the second half fails.
  return ((std::is_abstract_v<Interfaces> && !std::is_abstract_v<Bare<Interfaces>>) && ...);
}
// The list is kept by hand, so a new interface is covered once it is named here. It holds 23
// types, both members of each pair included. One bool covers the whole list and the assertion has
// no message, so shortening the list is the way to find the type that broke it.
static_assert(AbstractOnlyInTheDestructor<
              DSPL::iRFPathIFVGACalibConstant, DSPL::iRFPathIFAttenCalibConstant, DSPL::iRefOscCalibConstant,
              DSPL::iRFPathRF1dBAttenCalibConstant, DSPL::iRFPathRF20dBAttenCalibConstant,
              DSPL::iRFPathRF10dBAttenCalibConstant, DSPL::iIFChanRespCalibConstant, DSPL::iRFChanRespCalibConstant,
              DSPL::iLFPathGainCalibConstant, DSPL::iRFPathGainNormCalibConstant, DSPL::iRFPathGainCalibConstant,
              DSPL::iRFPathRFAttenCalibConstant, DSPL::iPRBSNormCalibConstant,
              DSPL::iHDRNormConstant, DSPL::iHighPhaseCalibConstant, DSPL::iTGFlatnessCalibConstant,
              DSPL::iVcoCalibConstant, DSPL::iVNAOnePortCalibConstant, DSPL::iLo1OutputPowerCalibConstant,
              DSPL::iLo1MFCOutputPowerCalibConstant, DSPL::iLo1VcoFreqOverrideCalibConstant,
              DSPL::iLo1MFCVgaDacSetting, DSPL::iIFChanRespNormCalibConstant>());
// The two interfaces of a pair that shares its slot list stay distinct types.
static_assert(!std::is_convertible_v<DSPL::iLo1MFCOutputPowerCalibConstant*, DSPL::iLo1OutputPowerCalibConstant*>);
// Pointer conversion serves as the inheritance test: it would be allowed if the 10 dB interface
// derived from the 20 dB one, or if both names meant one type. While it is impossible, a 10 dB
// table cannot be handed by mistake to code that takes a pointer to a 20 dB table.
static_assert(!std::is_convertible_v<DSPL::iRFPathRF10dBAttenCalibConstant*, DSPL::iRFPathRF20dBAttenCalibConstant*>);

// The arguments handed to the default bodies, each with a value a default
// must leave as it is.
struct Args {
  // The numbers start away from zero, so a default that clears an output is noticed. 7.5 and 2.5
  // are exact in binary, which lets ExpectUntouched compare them with plain equality.
  std::int32_t i = 77;
  double d = 7.5;
  float f = 2.5f;
  // Starts true so that a default reporting false through a bool pointer shows up. Calls with four
  // flag outputs, such as GetTableInfo, pass this same bool in each position.
  bool b = true;
  // Serves the one 16-bit output in these tests, the last argument of GetEntry in
  // iLo1MFCVgaDacSetting.
  std::uint16_t u16 = 0xBEEF;
  // These three pointers aim at members of the same object, so an Args has to be used where it was
  // built: the pointers of a copy would still aim at the source. Their addresses go to the
  // double-pointer outputs, which a default handing out a table would redirect.
  float* fp = &f;
  double* dp = &d;
  std::int32_t* ip = &i;
  // The arrays hold two elements, so a count of 2 is the largest that may go with them; the
  // RFPathGain test passes exactly that. They are const because the tables take their input
  // through pointers to const.
  const float inF[2] = {1.0f, 2.0f};
  const double inD[2] = {1.0, 2.0};
  const std::int32_t inI[2] = {1, 2};
  // The 3 in braces is a size, not a first element, as the GetSize() check in ExpectUntouched
  // shows.
  DSPL::VecReal64 v64{3};
  DSPL::VecReal32 v32{3};
  // Rows and columns differ, 2 and 3, so a swapped shape can be told from the starting one.
  DSPL::MatReal32 m32{2, 3};
  // Handed to SetBandLevelRecord through a pointer to const, so it needs no check afterwards.
  VYX_API::TgLevelLimits tg{-20.0, -10.0, true, -10.0, false};

  // Called as the last step of a test, so one set of comparisons covers the calls before it. The
  // checks are EXPECT and not ASSERT, so one changed value does not hide another. The members v32,
  // tg and the input arrays are left out because they are handed over through const parameters.
  void ExpectUntouched() const {
    EXPECT_EQ(i, 77);
    EXPECT_EQ(d, 7.5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(u16, 0xBEEF);
    // Compares the address held in fp, which is what a float** output would overwrite. The float
    // behind it is covered by the check on f.
    EXPECT_EQ(fp, &f);
    EXPECT_EQ(dp, &d);
    EXPECT_EQ(ip, &i);
    // The size is what is compared: a default that resized the vector to return a table, or
    // emptied it, would move it away from 3.
    EXPECT_EQ(v64.GetSize(), 3);
    EXPECT_EQ(m32.GetRows(), 2);
    EXPECT_EQ(m32.GetCols(), 3);
  }
};

// Sets the pattern for the tests below: build a Bare table, call its operations through the
// interface in slot order, then check the arguments. The numbers in the messages are the positions
// the slot test pins, and they tell apart the many checks that expect the same value.
TEST(CalibrationTableDefaults, RFPathIFVGACalibConstant) {
  Bare<DSPL::iRFPathIFVGACalibConstant> bare;
  // The reference has the interface's type, so the calls are made the way a caller makes them who
  // does not know which table lies behind it.
  DSPL::iRFPathIFVGACalibConstant& t = bare;
  Args o;
  // Returns a double and so cannot carry a status. A correction of 0 dB leaves a sum of gains
  // unchanged.
  EXPECT_EQ(t.GetGainCorrection_dB(1.5), 0) << "slot 1 GetGainCorrection_dB";
  // In these tests a default that returns ReturnStatus is expected to answer 9901, whether it
  // would set, get, load or store.
  EXPECT_EQ(t.InitCalibData(1), 9901) << "slot 2 InitCalibData";
  EXPECT_EQ(t.SetCalibData(1, o.inF), 9901) << "slot 3 SetCalibData";
  EXPECT_EQ(t.GetCalibData(&o.i, &o.fp), 9901) << "slot 4 GetCalibData";
  EXPECT_EQ(t.GetTableInfo(1, &o.b, &o.b, &o.b, &o.b), 9901) << "slot 5 GetTableInfo";
  EXPECT_EQ(t.Reserved6(), 9901) << "slot 6 Reserved6";
  // The bool queries answer false instead of a status, so a table without data calls no setting
  // valid.
  EXPECT_FALSE(t.IsSettingValid(1)) << "slot 7 IsSettingValid";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 8 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 9 WriteToDevice";
  // The test creates no x.bin beforehand; the expected status is the same as for the device calls.
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 10 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 11 SaveToFile";
  o.ExpectUntouched();
}

// Slots 3 to 6 match the IF VGA interface. There is no IsSettingValid here, so the device and file
// operations sit one slot lower, ReadFromDevice at 7 instead of 8.
TEST(CalibrationTableDefaults, RFPathIFAttenCalibConstant) {
  Bare<DSPL::iRFPathIFAttenCalibConstant> bare;
  DSPL::iRFPathIFAttenCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.GetAttenCorrection_dB(1.5), 0) << "slot 1 GetAttenCorrection_dB";
  EXPECT_EQ(t.GetAttenCorrectionRelative_dB(1.5), 0) << "slot 2 GetAttenCorrectionRelative_dB";
  EXPECT_EQ(t.SetCalibData(1, o.inF), 9901) << "slot 3 SetCalibData";
  EXPECT_EQ(t.GetCalibData(&o.i, &o.fp), 9901) << "slot 4 GetCalibData";
  EXPECT_EQ(t.GetTableInfo(1, &o.b, &o.b, &o.b, &o.b), 9901) << "slot 5 GetTableInfo";
  EXPECT_EQ(t.Reserved6(), 9901) << "slot 6 Reserved6";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 7 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 8 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 9 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 10 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, RefOscCalibConstant) {
  Bare<DSPL::iRefOscCalibConstant> bare;
  DSPL::iRefOscCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.SetDAC(1), 9901) << "slot 1 SetDAC";
  // After this call o.i still holds 77, so a caller has to look at the status before using the
  // value: the default does not clear the output.
  EXPECT_EQ(t.GetDAC(&o.i), 9901) << "slot 2 GetDAC";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 3 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 4 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 5 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 6 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, RFPathRF1dBAttenCalibConstant) {
  Bare<DSPL::iRFPathRF1dBAttenCalibConstant> bare;
  DSPL::iRFPathRF1dBAttenCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.Gain_dB(true, 1.5, 1.5), 0) << "slot 1 Gain_dB";
  EXPECT_EQ(t.InitCalibData(true, 1, o.inD), 9901) << "slot 2 InitCalibData";
  EXPECT_EQ(t.GetSettingValue(1, &o.f), 9901) << "slot 3 GetSettingValue";
  // The u suffix matches the unsigned first parameter, std::uint32_t; the count after it is
  // signed.
  EXPECT_EQ(t.SetCalibData(1u, 1, o.inF, o.inD), 9901) << "slot 4 SetCalibData";
  // Both double** outputs get the address of the same pointer, so a write through either one would
  // move o.dp away from &o.d.
  EXPECT_EQ(t.GetCalibDataForMode(1u, true, &o.i, &o.fp, &o.dp, &o.dp), 9901) << "slot 5 GetCalibDataForMode";
  EXPECT_EQ(t.GetCalibData(1u, &o.i, &o.fp, &o.dp, &o.dp), 9901) << "slot 6 GetCalibData";
  EXPECT_EQ(t.GetTableInfo(1, &o.b, &o.b, &o.b, &o.b), 9901) << "slot 7 GetTableInfo";
  EXPECT_EQ(t.Reserved8(), 9901) << "slot 8 Reserved8";
  EXPECT_FALSE(t.IsIndexValid(1)) << "slot 9 IsIndexValid";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 10 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 11 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 12 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 13 SaveToFile";
  EXPECT_FALSE(t.GetEnable()) << "slot 14 GetEnable";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, IFChanRespCalibConstant) {
  Bare<DSPL::iIFChanRespCalibConstant> bare;
  DSPL::iIFChanRespCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.InitCalibData(1, 1), 9901) << "slot 1 InitCalibData";
  EXPECT_EQ(t.SetCalibData(1, 1.5, 1.5, 1.5, 1, o.inF), 9901) << "slot 2 SetCalibData";
  EXPECT_EQ(t.GetCalibData(1, &o.d, &o.d, &o.d, &o.i, &o.fp, &o.d, &o.b), 9901) << "slot 3 GetCalibData";
  // Takes a bool where GetCalibData takes a std::int32_t; the outputs are the same seven, and the
  // default answers both calls alike.
  EXPECT_EQ(t.GetCalibDataForPath(true, &o.d, &o.d, &o.d, &o.i, &o.fp, &o.d, &o.b), 9901) << "slot 4 GetCalibDataForPath";
  EXPECT_EQ(t.GetIFChRespCalDiffMaxToCenter(1, &o.d), 9901) << "slot 5 GetIFChRespCalDiffMaxToCenter";
  EXPECT_FALSE(t.GetEnable()) << "slot 6 GetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 7 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 8 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 9 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 10 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, RFChanRespCalibConstant) {
  Bare<DSPL::iRFChanRespCalibConstant> bare;
  DSPL::iRFChanRespCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.InitCalibData(true, 1, o.inD, 1, o.inD), 9901) << "slot 1 InitCalibData";
  EXPECT_EQ(t.SetCalibData(1, 1, o.inF), 9901) << "slot 2 SetCalibData";
  // The vector and the matrix are each passed twice by reference. Their sizes, 3 and 2 by 3, must
  // survive whichever parameter a default might resize.
  EXPECT_EQ(t.GetResponseTables(o.v64, o.v64, o.m32, o.m32), 9901) << "slot 3 GetResponseTables";
  EXPECT_FALSE(t.GetEnable()) << "slot 4 GetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 5 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 6 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 7 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 8 SaveToFile";
  // Returns nothing, so the size check on v64 in ExpectUntouched is what tests this call.
  t.GetCalFrequencies(o.v64);
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, LFPathGainCalibConstant) {
  Bare<DSPL::iLFPathGainCalibConstant> bare;
  DSPL::iLFPathGainCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.Reserved1(1, 1, 1.5), 9901) << "slot 1 Reserved1";
  // The six gain queries in slots 2 to 7 answer 0; the status 9901 starts again at slot 8.
  EXPECT_EQ(t.GetVGAGain_dB(1.5), 0) << "slot 2 GetVGAGain_dB";
  EXPECT_EQ(t.RFAttn1_dB(true, 1.5f, 1.5), 0) << "slot 3 RFAttn1_dB";
  EXPECT_EQ(t.GetAttenGain_dB(true, true, 1.5), 0) << "slot 4 GetAttenGain_dB";
  EXPECT_EQ(t.GetAttenGainAlt_dB(true, true, 1.5), 0) << "slot 5 GetAttenGainAlt_dB";
  EXPECT_EQ(t.InterpolateGain(1.5, 1.5), 0) << "slot 6 InterpolateGain";
  EXPECT_EQ(t.GetGainForSetting(1, 1.5), 0) << "slot 7 GetGainForSetting";
  EXPECT_EQ(t.Reserved8("x.bin"), 9901) << "slot 8 Reserved8";
  EXPECT_EQ(t.GetSettingValue(1, 1, &o.f), 9901) << "slot 9 GetSettingValue";
  EXPECT_EQ(t.SetVGACalibData(1, o.inF), 9901) << "slot 10 SetVGACalibData";
  EXPECT_EQ(t.SetCalibData(1, 1, 1, o.inF, o.inD), 9901) << "slot 11 SetCalibData";
  EXPECT_EQ(t.GetCalibDataForMode(1, true, 1, &o.i, &o.fp, &o.dp, &o.dp), 9901) << "slot 12 GetCalibDataForMode";
  EXPECT_EQ(t.GetCalibData(1, 1, &o.i, &o.fp, &o.dp, &o.dp), 9901) << "slot 13 GetCalibData";
  EXPECT_EQ(t.SetPathCalibData(1, 1, o.inF), 9901) << "slot 14 SetPathCalibData";
  // Asks for a count and a pointer to the ids. Both stay as they were, o.i at 77 and o.ip at &o.i,
  // so a caller that ignored the status would read its own old values.
  EXPECT_EQ(t.GetRangeIds(&o.i, &o.ip), 9901) << "slot 15 GetRangeIds";
  EXPECT_EQ(t.GetPathCalibData(1, &o.i, &o.fp, &o.dp), 9901) << "slot 16 GetPathCalibData";
  EXPECT_EQ(t.GetPathCalibDataForRange(true, &o.i, &o.fp, &o.dp), 9901) << "slot 17 GetPathCalibDataForRange";
  EXPECT_FALSE(t.GetEnable()) << "slot 18 GetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 19 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 20 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 21 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 22 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, RFPathGainCalibConstant) {
  Bare<DSPL::iRFPathGainCalibConstant> bare;
  DSPL::iRFPathGainCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.GetGain_dB(1, 1.5), 0) << "slot 1 GetGain_dB";
  EXPECT_EQ(t.GetGainForSettings_dB(true, true, true, 1.5), 0) << "slot 2 GetGainForSettings_dB";
  EXPECT_EQ(t.GetLowIFPathDelta(), 0) << "slot 3 GetLowIFPathDelta";
  EXPECT_FALSE(t.IsLegacyFormat()) << "slot 4 IsLegacyFormat";
  EXPECT_EQ(t.UpdateLowIFPathDelta(), 9901) << "slot 5 UpdateLowIFPathDelta";
  // The count 2 equals the length of inD, so the call would stay in range even for a body that
  // read the list.
  EXPECT_EQ(t.SetFreqs(2, o.inD), 9901) << "slot 6 SetFreqs";
  EXPECT_EQ(t.SetCalibData(1, 2, o.inF), 9901) << "slot 7 SetCalibData";
  EXPECT_EQ(t.GetCalibData(1, &o.i, &o.fp, &o.dp), 9901) << "slot 8 GetCalibData";
  // The result is a std::int32_t and neither a status nor 0: the default answers 4 for no
  // combination, so 0 must not be taken as the empty answer here.
  EXPECT_EQ(t.GetCombination(false, false, false), 4) << "slot 9 GetCombination: no combination";
  EXPECT_EQ(t.Reserved10(), 9901) << "slot 10 Reserved10";
  EXPECT_EQ(t.GetCombinationSettings(1, &o.b, &o.b, &o.b), 9901) << "slot 11 GetCombinationSettings";
  EXPECT_FALSE(t.Reserved12()) << "slot 12 Reserved12";
  EXPECT_EQ(t.GetCalLevel(1, &o.f), 9901) << "slot 13 GetCalLevel";
  EXPECT_FALSE(t.IsLoaded()) << "slot 14 IsLoaded";
  // With the answer false, the two outputs keep 7.5; they carry a band only when the call returns
  // true.
  EXPECT_FALSE(t.FindBand(1.5, &o.d, &o.d)) << "slot 15 FindBand";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 16 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 17 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 18 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 19 SaveToFile";
  o.ExpectUntouched();
}

// Uses no Args object because none of the four operations has an output or takes an array.
TEST(CalibrationTableDefaults, RFPathRFAttenCalibConstant) {
  Bare<DSPL::iRFPathRFAttenCalibConstant> bare;
  DSPL::iRFPathRFAttenCalibConstant& t = bare;
  EXPECT_EQ(t.GetAttenGain_dB(10.0, 1.5), 0) << "slot 1 GetAttenGain_dB";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 2 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 3 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 4 SaveToFile";
}

TEST(CalibrationTableDefaults, RFPathGainNormCalibConstant) {
  Bare<DSPL::iRFPathGainNormCalibConstant> bare;
  DSPL::iRFPathGainNormCalibConstant& t = bare;
  Args o;
  // Returns a double, unlike the Reserved operations that return a status, so 0 is expected and
  // not 9901.
  EXPECT_EQ(t.Reserved1(), 0) << "slot 1 Reserved1";
  EXPECT_EQ(t.GetInternalAlignmentAbsoluteLevel_dBm(true, true), 0) << "slot 2 GetInternalAlignmentAbsoluteLevel_dBm";
  EXPECT_EQ(t.InitCalibData(1), 9901) << "slot 3 InitCalibData";
  // The three float outputs share o.f, so a write through one of them is enough to fail the final
  // check on 2.5.
  EXPECT_EQ(t.GetCalibData(1, &o.d, &o.f, &o.f, &o.f), 9901) << "slot 4 GetCalibData";
  EXPECT_EQ(t.SetCalibData(1, 1.5, 1.5f, 1.5f, 1.5f), 9901) << "slot 5 SetCalibData";
  EXPECT_EQ(t.GetTableInfo(1, &o.b, &o.b, &o.b, &o.b), 9901) << "slot 6 GetTableInfo";
  EXPECT_EQ(t.Reserved7(), 9901) << "slot 7 Reserved7";
  EXPECT_EQ(t.SetAlignLevels(1, o.inF), 9901) << "slot 8 SetAlignLevels";
  EXPECT_EQ(t.SetHeadroom(1.5f, 1.5f), 9901) << "slot 9 SetHeadroom";
  EXPECT_EQ(t.GetHeadroom(&o.f, &o.f), 9901) << "slot 10 GetHeadroom";
  // The two setters in slots 11 and 12 return nothing. Calling them shows that their defaults can
  // be run, and the next message goes on at slot 13.
  t.SetAuxValue(1.5);
  t.SetCurrentTemperature(1.5);
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 13 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 14 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 15 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 16 SaveToFile";
  o.ExpectUntouched();
}

// The PRBS normalisation and high-band phase interfaces share every
// operation but SetValue (their slots differ by it; the slot test pins them).
template <class Interface>
void ExpectPrbsCombDefaults(Interface& t) {
  // The messages below give names without positions because the two interfaces place the same
  // operation differently: GetEnable is in slot 6 of one and slot 7 of the other.
  Args o;
  t.Resize(1, 1);
  EXPECT_EQ(t.SetCalibData(1, o.v32, o.v32, 1.5, 1.5, 1.5, 1.5, true), 9901) << "SetCalibData";
  EXPECT_EQ(t.Reserved3(1), 9901) << "Reserved3";
  EXPECT_EQ(t.GetCalibData(1, &o.i, &o.dp, &o.fp, &o.fp), 9901) << "GetCalibData";
  EXPECT_EQ(t.Reserved5(1), 9901) << "Reserved5";
  EXPECT_FALSE(t.GetEnable()) << "GetEnable";
  EXPECT_EQ(t.Reserved7(1), 9901) << "Reserved7";
  EXPECT_EQ(t.Reserved8(1.5), 9901) << "Reserved8";
  EXPECT_FALSE(t.ReservedFalse()) << "ReservedFalse";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, PRBSNormCalibConstant) {
  Bare<DSPL::iPRBSNormCalibConstant> bare;
  // The template argument is spelled out because deduction from bare would give Bare<...>, and the
  // parameter would then no longer be a reference to the interface.
  ExpectPrbsCombDefaults<DSPL::iPRBSNormCalibConstant>(bare);
}

TEST(CalibrationTableDefaults, HighPhaseCalibConstant) {
  Bare<DSPL::iHighPhaseCalibConstant> bare;
  ExpectPrbsCombDefaults<DSPL::iHighPhaseCalibConstant>(bare);
  DSPL::iHighPhaseCalibConstant& t = bare;
  // Checked outside the shared template: the PRBS interface has no SetValue, so a call there would
  // not compile for it.
  EXPECT_EQ(t.SetValue(1.5), 9901) << "slot 6 SetValue";
}

// Cannot use the shared PRBS checks: Reserved3 and Reserved5 take no argument here, IsValid stands
// in place of GetEnable, and there are no device or file operations.
TEST(CalibrationTableDefaults, HDRNormConstant) {
  Bare<DSPL::iHDRNormConstant> bare;
  DSPL::iHDRNormConstant& t = bare;
  Args o;
  t.Resize(1, 1);
  EXPECT_EQ(t.SetCalibData(1, o.v32, o.v32, 1.5, 1.5, 1.5, 1.5, true), 9901) << "slot 2 SetCalibData";
  EXPECT_EQ(t.Reserved3(), 9901) << "slot 3 Reserved3";
  EXPECT_EQ(t.GetCalibData(1, &o.i, &o.dp, &o.fp, &o.fp), 9901) << "slot 4 GetCalibData";
  EXPECT_EQ(t.Reserved5(), 9901) << "slot 5 Reserved5";
  EXPECT_FALSE(t.IsValid()) << "slot 6 IsValid";
  EXPECT_FALSE(t.ReservedFalse()) << "slot 7 ReservedFalse";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, TGFlatnessCalibConstant) {
  Bare<DSPL::iTGFlatnessCalibConstant> bare;
  DSPL::iTGFlatnessCalibConstant& t = bare;
  Args o;
  // Passes null for the three outputs, so the default has to return without writing through them.
  t.Gain_dB(1.5, 1.5, nullptr, nullptr, nullptr);  // checked on its own below
  EXPECT_EQ(t.Reserved2(), 9901) << "slot 2 Reserved2";
  EXPECT_EQ(t.Reserved3(), 9901) << "slot 3 Reserved3";
  EXPECT_EQ(t.Reserved4(), 9901) << "slot 4 Reserved4";
  EXPECT_EQ(t.GetPowerTable(1, &o.i, &o.ip), 9901) << "slot 5 GetPowerTable";
  EXPECT_EQ(t.SetPowerTable(1, 1, o.inI), 9901) << "slot 6 SetPowerTable";
  EXPECT_EQ(t.Reserved7(), 9901) << "slot 7 Reserved7";
  EXPECT_EQ(t.Reserved8(), 9901) << "slot 8 Reserved8";
  EXPECT_EQ(t.Reserved9(), 9901) << "slot 9 Reserved9";
  EXPECT_EQ(t.Reserved10(), 9901) << "slot 10 Reserved10";
  // The answer would come through the pointer while the return value is the status. With 9901
  // returned, o.b is still true, which must not be read as enabled.
  EXPECT_EQ(t.GetEnable(&o.b), 9901) << "slot 11 GetEnable";
  EXPECT_EQ(t.SetEnable(true), 9901) << "slot 12 SetEnable";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, VcoCalibConstant) {
  Bare<DSPL::iVcoCalibConstant> bare;
  DSPL::iVcoCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.SetFreqList(1, o.inD), 9901) << "slot 1 SetFreqList";
  EXPECT_EQ(t.SetSettings(1, o.inF), 9901) << "slot 2 SetSettings";
  // Takes plain pointers to an int, a float and a double, so a body would write into the caller's
  // storage. Here 77, 2.5 and 7.5 must remain.
  EXPECT_EQ(t.GetTable(&o.i, &o.f, &o.d), 9901) << "slot 3 GetTable";
  // The counts are plain integers and answer 0, so a loop over the points of such a table runs
  // zero times.
  EXPECT_EQ(t.GetPointCount(), 0) << "slot 4 GetPointCount";
  EXPECT_EQ(t.GetRowCount(), 0) << "slot 5 GetRowCount";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 6 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 7 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 8 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 9 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, VNAOnePortCalibConstant) {
  Bare<DSPL::iVNAOnePortCalibConstant> bare;
  DSPL::iVNAOnePortCalibConstant& t = bare;
  Args o;
  EXPECT_EQ(t.Reserved1(), 9901) << "slot 1 Reserved1";
  EXPECT_EQ(t.SetBandLevelRecord(1, &o.tg), 9901) << "slot 2 SetBandLevelRecord";
  EXPECT_EQ(t.SetBandLevels(1, 1.5, 1.5), 9901) << "slot 3 SetBandLevels";
  EXPECT_EQ(t.SetBand0Levels(1.5, 1.5), 9901) << "slot 4 SetBand0Levels";
  EXPECT_EQ(t.SetMeasuredData(1, 1, 1, o.inD, o.inD, o.inD), 9901) << "slot 5 SetMeasuredData";
  EXPECT_EQ(t.Reserved6(), 9901) << "slot 6 Reserved6";
  EXPECT_EQ(t.Reserved7(), 9901) << "slot 7 Reserved7";
  // GetEnable has two overloads. With a pointer it returns a status, and the call without
  // arguments further down returns the bool itself, false by default.
  EXPECT_EQ(t.GetEnable(&o.b), 9901) << "slot 8 GetEnable";
  EXPECT_EQ(t.SetEnable(true), 9901) << "slot 9 SetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 10 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 11 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 12 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 13 SaveToFile";
  EXPECT_FALSE(t.GetEnable()) << "slot 14 GetEnable";
  o.ExpectUntouched();
}

// Both interfaces of the pair.
template <class Interface>
void ExpectLo1OutputPowerSlotsDefaults() {
  // Bare<Interface> is formed from the template argument, so one body tests two unrelated types
  // and a check added here applies to both.
  Bare<Interface> bare;
  Interface& t = bare;
  Args o;
  EXPECT_EQ(t.Reserved1(), 9901) << "slot 1 Reserved1";
  EXPECT_EQ(t.SetCalibData(1, o.inD, o.inI, o.inI), 9901) << "slot 2 SetCalibData";
  EXPECT_EQ(t.Reserved3(), 9901) << "slot 3 Reserved3";
  EXPECT_EQ(t.Reserved4(), 9901) << "slot 4 Reserved4";
  EXPECT_EQ(t.GetEnable(&o.b), 9901) << "slot 5 GetEnable";
  EXPECT_EQ(t.SetEnable(true), 9901) << "slot 6 SetEnable";
  // Both integer outputs point at o.i, so a write through either one changes the 77.
  EXPECT_EQ(t.GetOutputLevel(1.5, &o.i, &o.i), 9901) << "slot 7 GetOutputLevel";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 8 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 9 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 10 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 11 SaveToFile";
  EXPECT_FALSE(t.GetEnable()) << "slot 12 GetEnable";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, Lo1OutputPowerCalibConstant) { ExpectLo1OutputPowerSlotsDefaults<DSPL::iLo1OutputPowerCalibConstant>(); }

TEST(CalibrationTableDefaults, Lo1MFCOutputPowerCalibConstant) { ExpectLo1OutputPowerSlotsDefaults<DSPL::iLo1MFCOutputPowerCalibConstant>(); }

TEST(CalibrationTableDefaults, Lo1VcoFreqOverrideCalibConstant) {
  Bare<DSPL::iLo1VcoFreqOverrideCalibConstant> bare;
  DSPL::iLo1VcoFreqOverrideCalibConstant& t = bare;
  Args o;
  // The parameter is a std::string by value, built here from the literal, while LoadFromFile
  // further down takes a const char*.
  EXPECT_EQ(t.ExportCSV("x.csv"), 9901) << "slot 1 ExportCSV";
  EXPECT_EQ(t.ImportCSV("x.csv"), 9901) << "slot 2 ImportCSV";
  EXPECT_EQ(t.Reserved3(), 9901) << "slot 3 Reserved3";
  EXPECT_EQ(t.Reserved4(), 9901) << "slot 4 Reserved4";
  EXPECT_EQ(t.GetEnable(&o.b), 9901) << "slot 5 GetEnable";
  EXPECT_EQ(t.SetEnable(true), 9901) << "slot 6 SetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 7 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 8 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 9 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 10 SaveToFile";
  EXPECT_FALSE(t.IsSupported()) << "slot 11 IsSupported";
  // The count is 0, so index 1 in the GetEntry call below lies outside the table; the default
  // answers with its status and leaves the outputs.
  EXPECT_EQ(t.GetCount(), 0) << "slot 12 GetCount";
  EXPECT_EQ(t.GetEntry(1, &o.d, &o.d, &o.d, &o.i), 9901) << "slot 13 GetEntry";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, Lo1MFCVgaDacSetting) {
  Bare<DSPL::iLo1MFCVgaDacSetting> bare;
  DSPL::iLo1MFCVgaDacSetting& t = bare;
  Args o;
  EXPECT_EQ(t.Reserved1("x.csv"), 9901) << "slot 1 Reserved1";
  EXPECT_EQ(t.Reserved2("x.csv"), 9901) << "slot 2 Reserved2";
  EXPECT_EQ(t.GetEnable(&o.b), 9901) << "slot 3 GetEnable";
  EXPECT_EQ(t.SetEnable(true), 9901) << "slot 4 SetEnable";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 5 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 6 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 7 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 8 SaveToFile";
  EXPECT_FALSE(t.GetEnable()) << "slot 9 GetEnable";
  EXPECT_EQ(t.GetCount(), 0) << "slot 10 GetCount";
  EXPECT_EQ(t.GetEntry(1, &o.d, &o.u16), 9901) << "slot 11 GetEntry";
  // The braces give the argument the exact 16-bit type of the parameter.
  EXPECT_EQ(t.SetDacCode(std::uint16_t{1}), 9901) << "slot 12 SetDacCode";
  EXPECT_EQ(t.ReadPowerDetector(&o.d), 9901) << "slot 13 ReadPowerDetector";
  EXPECT_EQ(t.SetPointCount(1), 9901) << "slot 14 SetPointCount";
  EXPECT_EQ(t.SetCalibData(1, 1.5, 1), 9901) << "slot 15 SetCalibData";
  o.ExpectUntouched();
}

// Both interfaces of the pair.
template <class Interface>
void ExpectRFPathStepAttenSlotsDefaults() {
  Bare<Interface> bare;
  Interface& t = bare;
  Args o;
  // The second argument is a bool in this pair, where the 1 dB interface takes a double in the
  // same place.
  EXPECT_EQ(t.Gain_dB(true, true, 1.5), 0) << "slot 1 Gain_dB";
  EXPECT_EQ(t.InitCalibData(true, 1, o.inD), 9901) << "slot 2 InitCalibData";
  EXPECT_EQ(t.GetSettingValue(1, &o.f), 9901) << "slot 3 GetSettingValue";
  EXPECT_EQ(t.SetCalibData(1u, 1, o.inF, o.inD), 9901) << "slot 4 SetCalibData";
  EXPECT_EQ(t.GetCalibData(1u, &o.i, &o.fp, &o.dp, &o.dp), 9901) << "slot 5 GetCalibData";
  EXPECT_EQ(t.GetTableInfo(1, &o.b, &o.b, &o.b, &o.b), 9901) << "slot 6 GetTableInfo";
  EXPECT_EQ(t.Reserved7(), 9901) << "slot 7 Reserved7";
  EXPECT_FALSE(t.IsIndexValid(1)) << "slot 8 IsIndexValid";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 9 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 10 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 11 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 12 SaveToFile";
  o.ExpectUntouched();
}

TEST(CalibrationTableDefaults, RFPathRF20dBAttenCalibConstant) { ExpectRFPathStepAttenSlotsDefaults<DSPL::iRFPathRF20dBAttenCalibConstant>(); }

TEST(CalibrationTableDefaults, RFPathRF10dBAttenCalibConstant) { ExpectRFPathStepAttenSlotsDefaults<DSPL::iRFPathRF10dBAttenCalibConstant>(); }

TEST(CalibrationTableDefaults, TGFlatnessGainAnswersTheNominalSettings) {
  Bare<DSPL::iTGFlatnessCalibConstant> bare;
  DSPL::iTGFlatnessCalibConstant& t = bare;
  // The three start at 1, which is none of the expected results -4, 0 and 2000, so the checks
  // after the first call prove that each output was written.
  std::int32_t reg6 = 1, att = 1, dac = 1;
  // The one default in these tests that fills its outputs: for 2.0e9 and -10.0 it writes -4, 0 and
  // 2000, so a caller gets usable numbers even without calibration data.
  t.Gain_dB(2.0e9, -10.0, &reg6, &att, &dac);
  EXPECT_EQ(reg6, -4);
  EXPECT_EQ(att, 0);
  EXPECT_EQ(dac, 2000);
  // Any output may be left out.
  t.Gain_dB(2.0e9, -10.0, nullptr, &att, nullptr);
  EXPECT_EQ(att, 0);
}

TEST(CalibrationTableDefaults, IFChanRespNormCalibConstant) {
  Bare<DSPL::iIFChanRespNormCalibConstant> bare;
  DSPL::iIFChanRespNormCalibConstant& t = bare;
  Args o;
  // Unlike InitCalibData of iIFChanRespCalibConstant, this one returns nothing, so there is no
  // status to compare.
  t.InitCalibData(2, 501);  // slot 1 does nothing
  EXPECT_EQ(t.SetCalibData(1, o.v32, 1.5, 1.5, 1.5, 1.5, true), 9901) << "slot 2 SetCalibData";
  EXPECT_EQ(t.Reserved3(), 9901) << "slot 3 Reserved3";
  // Has one float** output, where the PRBS and HDR interfaces have two.
  EXPECT_EQ(t.GetCalibData(1, &o.i, &o.dp, &o.fp), 9901) << "slot 4 GetCalibData";
  EXPECT_EQ(t.Reserved5(), 9901) << "slot 5 Reserved5";
  EXPECT_EQ(t.Reserved6(), 9901) << "slot 6 Reserved6";
  EXPECT_FALSE(t.ReservedFalse()) << "slot 7 ReservedFalse";
  EXPECT_EQ(t.ReadFromDevice(), 9901) << "slot 8 ReadFromDevice";
  EXPECT_EQ(t.WriteToDevice(), 9901) << "slot 9 WriteToDevice";
  EXPECT_EQ(t.LoadFromFile("x.bin"), 9901) << "slot 10 LoadFromFile";
  EXPECT_EQ(t.SaveToFile("x.bin"), 9901) << "slot 11 SaveToFile";
  o.ExpectUntouched();
}

}  // namespace
