// Every default body of the shared device-family bases: what a series that
// overrides nothing answers. Each base body is called directly (qualified),
// so the test also holds for the fakes that derive from the bases.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/tests/CalibrationEngineFixture.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "devices/common/DataManagerProduct.h"
#include "devices/common/DiagnosticsBase.h"
#include "devices/common/HDRNormCorrectionBase.h"
#include "devices/common/IFNormCorrectionBase.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cDefinitions.h"
#include "devices/common/cHW.h"

namespace VYX_API::test {
namespace {

// Supplies the one override needed to create an object for the tests. The override's own answer is
// not checked; the constants test calls the base bodies by qualified name.
class ProbeConstants : public CalibrationBaseConstants {
 public:
  using CalibrationBaseConstants::CalibrationBaseConstants;
  ReturnStatus GetCalibConstantFilesVersion(char**, char**, std::int32_t*) override { return noError; }
};

// Gives bodies to the four methods the channel-correction test does not check, so that an object
// can be created. None of them keeps its argument, and GetChannel reports success without filling
// the caller's pointer.
class ProbeCorrection : public ChannelCorrectionBase {
 public:
  void SetCorrectionTable(std::shared_ptr<ExternalCorrectionBase>) override {}
  void Invalidate() override {}
  void SetExternalGainDb(double) override {}
  ReturnStatus GetChannel(std::unique_ptr<ChannelCorrectionFilterBase>&) override { return noError; }
};

// Most overrides here are fixed answers that just make the class usable. The limit setter and
// getter are different: they go through the base's Limits store, so the diagnostics test can
// observe how that store creates and keeps its records.
class ProbeDiagnostics : public DiagnosticsBase {
 public:
  using DiagnosticsBase::DiagnosticsBase;
  ReturnStatus EST_RunTest(int, int*) override { return noError; }
  ReturnStatus EST_QueryStatus(int, int*, char*) override { return noError; }
  ReturnStatus EST_StartNewTestSet(const char*) override { return noError; }
  ReturnStatus EST_RunPOST(int) override { return noError; }
  bool EST_GetPOSTSuccess() override { return true; }
  double EST_readADCPower(int, bool*) override { return 0.0; }
  void EST_SetAllDefaultLimits() override {}
  // The cast turns a negative index into a huge unsigned one, so at() throws for it just as it
  // does for an index past the end of the record. The value lands directly in the base's store.
  void EST_SetTestLimit(int id, int index, double value) override { Limits(id).at(static_cast<std::size_t>(index)) = value; }
  // Reading is not passive: Limits creates the record for an id on its first use, so a get for an
  // unknown id yields a zero and leaves a new record behind.
  void EST_GetTestLimit(int id, int index, double* value) override { *value = Limits(id).at(static_cast<std::size_t>(index)); }
  void EST_SaveTestLimits(const char*) override {}
  ReturnStatus EST_LoadTestLimits(const char*) override { return noError; }
  const char* EST_GetTestName(int) override { return "NA"; }
  // Counts the ids that have a record, not the single limit values: two indices of the same id
  // count as one.
  std::size_t LimitCount() const { return AllLimits().size(); }
};

// Naming cHW in the call switches off virtual dispatch, so the bodies of the base run even where
// FakeHW overrides them. The expectations are non-fatal, so one wrong default does not hide the
// next, and the slot text tells which body failed. Void bodies carry no message, so a gap in the
// slot numbers does not by itself mean a forgotten method.
TEST(DeviceDefaults, HardwareModelBodies) {
  Fixture f;
  FakeHW& hw = f.hw;
  EXPECT_EQ(hw.cHW::Initialize(), 9901) << "slot 1 Initialize";
  EXPECT_EQ(hw.cHW::LoadCalibrationOverrides(), 9901) << "slot 2 LoadCalibrationOverrides";
  // A void body leaves nothing to compare. What is tested is that the call returns: with a null
  // argument, a default that followed the pointer would crash here.
  hw.cHW::SetCalibrationConstants(nullptr);
  hw.cHW::GetInstrumentLimits(nullptr);
  EXPECT_EQ(hw.cHW::SetCenterFreq(1.5, true, 1.5), 9901) << "slot 5 SetCenterFreq";
  EXPECT_EQ(hw.cHW::SetLO1Freq(1.5), 9901) << "slot 6 SetLO1Freq";
  // The overload is picked by the arguments: one frequency selects slot 6, two frequencies and a
  // flag select slot 7. Both need their own check because a series can override one and leave the
  // other at its default.
  EXPECT_EQ(hw.cHW::SetLO1Freq(1.5, 1.5, true), 9901) << "slot 7 SetLO1Freq";
  EXPECT_EQ(hw.cHW::SetReferenceLevel(1.5), 9901) << "slot 11 SetReferenceLevel";
  // The null result pointer doubles as a check. A default that stored a frequency before returning
  // 9901 would write through null instead of passing.
  EXPECT_EQ(hw.cHW::GetCenterFreq(nullptr), 9901) << "slot 12 GetCenterFreq";
  EXPECT_EQ(hw.cHW::GetTunedCenterFreq(nullptr), 9901) << "slot 13 GetTunedCenterFreq";
  // Exact comparison is right here although the type is double, because the default is a fixed
  // zero and not the outcome of a calculation.
  EXPECT_EQ(hw.cHW::GetTuningConstant(), 0.0) << "slot 14 GetTuningConstant";
  EXPECT_EQ(hw.cHW::GetTuningOffset(), 0.0) << "slot 15 GetTuningOffset";
  EXPECT_EQ(hw.cHW::GetReferenceFrequencyOverride(), 0.0) << "slot 16 GetReferenceFrequencyOverride";
  // The value is dropped. cHW's own members are the data manager and the config file, as the
  // layout test pins, so a series that wants an override frequency has to keep it itself and
  // override both accessors.
  hw.cHW::SetReferenceFrequencyOverride(1.5);
  EXPECT_EQ(hw.cHW::GetDigitalIFFreq(), 0.0) << "slot 18 GetDigitalIFFreq";
  EXPECT_EQ(hw.cHW::GetLFPathCrossoverFreq(), 0.0) << "slot 19 GetLFPathCrossoverFreq";
  EXPECT_EQ(hw.cHW::GetLFPathSelected(), false) << "slot 20 GetLFPathSelected";
  // Both result pointers are null, so the table getters must return without reporting even a
  // length of zero. A caller therefore has to initialise its table pointer and count before
  // asking.
  hw.cHW::GetFreqGridTable(nullptr, nullptr);
  hw.cHW::GetBandTable(nullptr, nullptr);
  hw.cHW::SetFreqGridTable(nullptr, static_cast<std::int32_t>(1));
  hw.cHW::SetBandTable(nullptr, static_cast<std::int32_t>(1));
  EXPECT_EQ(hw.cHW::GetCenterFreqSettings(1.5, nullptr), 9901) << "slot 25 GetCenterFreqSettings";
  hw.cHW::SetSignalPathMode(static_cast<std::int32_t>(1));
  // The answer stays 3 even though mode 1 was passed to the setter just before, which shows that
  // the default setter does not feed the default getter.
  EXPECT_EQ(hw.cHW::GetSignalPathMode(), 3) << "slot 27 GetSignalPathMode";
  hw.cHW::SetFrameDescriptor(static_cast<std::uint16_t>(1));
  EXPECT_EQ(hw.cHW::IsRFPathDeselected(), false) << "slot 29 IsRFPathDeselected";
  hw.cHW::SetLoRfOutput(static_cast<std::uint8_t>(1));
  // Same pattern as the signal path mode: 1 was set, 0 is read.
  EXPECT_EQ(hw.cHW::GetLoRfOutput(), 0) << "slot 31 GetLoRfOutput";
  EXPECT_EQ(hw.cHW::InitVNAFreqTable(), 9901) << "slot 32 InitVNAFreqTable";
  EXPECT_EQ(hw.cHW::IsHighBandIndex(static_cast<std::int32_t>(1)), false) << "slot 33 IsHighBandIndex";
  hw.cHW::SetSweepTuningMode(true);
  // This is the one flag in this test whose default is true. The setter before it is not the
  // cause, as the base has no member to store the flag in; a series that cannot tune this way must
  // override the getter.
  EXPECT_EQ(hw.cHW::GetSweepTuningMode(), true) << "slot 35 GetSweepTuningMode";
  EXPECT_EQ(hw.cHW::GetPreampEnable(), false) << "slot 36 GetPreampEnable";
  // The setter runs after its getter was checked, so this line shows just that the call is
  // accepted. The same order is used for the filter, attenuator and tracking settings below.
  hw.cHW::SetPreampEnable(true);
  EXPECT_EQ(hw.cHW::GetNarrowFilterSelect(), false) << "slot 38 GetNarrowFilterSelect";
  hw.cHW::SetNarrowFilterSelect(true);
  // The step is 1 and not 0, so code that divides by the step size still gets a usable number from
  // a series that does not override it.
  EXPECT_EQ(hw.cHW::GetAttenuatorStepSize(), 1.0f) << "slot 40 GetAttenuatorStepSize";
  EXPECT_EQ(hw.cHW::GetRFAttenuator(), 0.0) << "slot 41 GetRFAttenuator";
  EXPECT_EQ(hw.cHW::GetRFAttenuatorSetting(), 0.0) << "slot 42 GetRFAttenuatorSetting";
  hw.cHW::SetRFAttenuator(1.5);
  // Getting 0.0 from both attenuator readers above does not depend on this call; the argument 1.5
  // is ignored like those of the other default setters.
  EXPECT_EQ(hw.cHW::GetAutoAttenuationMode(), false) << "slot 44 GetAutoAttenuationMode";
  hw.cHW::SetAutoAttenuationMode(true);
  EXPECT_EQ(hw.cHW::GetSignalPathOptimizationMode(), 0) << "slot 46 GetSignalPathOptimizationMode";
  hw.cHW::SetSignalPathOptimizationMode(static_cast<std::int32_t>(1));
  // Enabling reports 9901 and the next getter still says false, so a caller that ignores the
  // status can find out from the getter that nothing was switched on.
  EXPECT_EQ(hw.cHW::SetTgEnable(true), 9901) << "slot 48 SetTgEnable";
  EXPECT_EQ(hw.cHW::GetTgEnable(), false) << "slot 49 GetTgEnable";
  // Null is the normal answer for a series without its own settings record, so callers must test
  // the pointer before using it.
  EXPECT_EQ(hw.cHW::GetTgSettings(), nullptr) << "slot 50 GetTgSettings";
  EXPECT_EQ(hw.cHW::SetTgOutputLevelInternal(1.5), 9901) << "slot 51 SetTgOutputLevelInternal";
  EXPECT_EQ(hw.cHW::SetTgOutputLevel(1.5), 9901) << "slot 52 SetTgOutputLevel";
  // The tracking getters with a result pointer signal failure by status and not by value. They get
  // null here, so any write to the result would show up as a crash.
  EXPECT_EQ(hw.cHW::GetTgOutputLevel(nullptr), 9901) << "slot 53 GetTgOutputLevel";
  EXPECT_EQ(hw.cHW::SetTgFreq(1.5), 9901) << "slot 54 SetTgFreq";
  EXPECT_EQ(hw.cHW::GetTgFreq(nullptr), 9901) << "slot 55 GetTgFreq";
  // This getter returns its value directly and so has no status to report; 0.0 is its default. A
  // caller must not divide by it unchecked.
  EXPECT_EQ(hw.cHW::GetTgFreqResolution(), 0.0) << "slot 56 GetTgFreqResolution";
  hw.cHW::SetTgFreqResolution(1.5);
  // Unlike the three lock checks in the next test, this one does not report a result at all. The
  // null pointer covers the crash case here, and the next test covers a real variable.
  EXPECT_EQ(hw.cHW::CheckTgLockStatus(nullptr, static_cast<std::int32_t>(1)), 9901) << "slot 58 CheckTgLockStatus";
  EXPECT_EQ(hw.cHW::GetTgAttenuator(nullptr), 9901) << "slot 59 GetTgAttenuator";
  EXPECT_EQ(hw.cHW::SetTgAttenuator(1.5), 9901) << "slot 60 SetTgAttenuator";
  EXPECT_EQ(hw.cHW::GetTgBridgeEnable(nullptr), 9901) << "slot 61 GetTgBridgeEnable";
  EXPECT_EQ(hw.cHW::SetTgBridgeEnable(true), 9901) << "slot 62 SetTgBridgeEnable";
  EXPECT_EQ(hw.cHW::SetTgBridgeSelect(TgBridgePath_1), 9901) << "slot 63 SetTgBridgeSelect";
  EXPECT_EQ(hw.cHW::GetTgBridgeSelect(nullptr), 9901) << "slot 64 GetTgBridgeSelect";
  hw.cHW::SetTgLevelCorrectionEnable(true);
  EXPECT_EQ(hw.cHW::GetTgLevelCorrectionEnable(), false) << "slot 66 GetTgLevelCorrectionEnable";
  // A negative answer cannot be taken for a position in a band table, so it can serve as the
  // no-band reply. Callers must check it before indexing.
  EXPECT_EQ(hw.cHW::GetBandIndex(1.5), -1) << "slot 69 GetBandIndex";
  // Has no return value and gets null for both ends of the range, so a caller with real variables
  // cannot tell from the call that they were not filled.
  hw.cHW::GetBandRange(1.5, nullptr, nullptr);
  // The capability questions from here to the GNSS one answer false by default: a series has to
  // override the getter to announce an option, and forgetting it hides the option instead of
  // promising hardware that is not there.
  EXPECT_EQ(hw.cHW::Is3GHzBoard(), false) << "slot 74 Is3GHzBoard";
  EXPECT_EQ(hw.cHW::GetTgInstalled(), false) << "slot 75 GetTgInstalled";
  EXPECT_EQ(hw.cHW::GetMFCInstalled(), false) << "slot 76 GetMFCInstalled";
  EXPECT_EQ(hw.cHW::IsMFC18GHzModule(), false) << "slot 77 IsMFC18GHzModule";
  EXPECT_EQ(hw.cHW::GetGNSSInstalled(), false) << "slot 78 GetGNSSInstalled";
  // The four delay readers accept null and return 0.0, which means no compensation when added to a
  // time stamp. A series that leaves them at the default gets uncorrected times without any error
  // status.
  EXPECT_EQ(hw.cHW::GetPathDelay(nullptr), 0.0) << "slot 79 GetPathDelay";
  EXPECT_EQ(hw.cHW::GetPathDelayWithOffset(nullptr), 0.0) << "slot 80 GetPathDelayWithOffset";
  EXPECT_EQ(hw.cHW::GetPathDelayCorrected(nullptr), 0.0) << "slot 81 GetPathDelayCorrected";
  EXPECT_EQ(hw.cHW::GetTriggerPathDelay(nullptr), 0.0) << "slot 82 GetTriggerPathDelay";
  // The two band plan selectors are called one after the other to show that both are accepted; the
  // defaults leave no state that the band index check below would see.
  hw.cHW::SelectSpurFixBandPlan();
  hw.cHW::SelectDefaultBandPlan();
  EXPECT_EQ(hw.cHW::GetVNABandIndex(1.5), -1) << "slot 87 GetVNABandIndex";
  hw.cHW::SetForceSettingsUpdate(true);
  // Takes a frequency and a bridge path together. The default refuses the whole step with 9901, as
  // the separate frequency and bridge setters above do.
  EXPECT_EQ(hw.cHW::SetTgSweepPoint(1.5, TgBridgePath_1), 9901) << "slot 89 SetTgSweepPoint";
  EXPECT_EQ(hw.cHW::SetTgBridgeSequence(TgBridgePath_1), 9901) << "slot 90 SetTgBridgeSequence";
  // Refusal is a false here and not a 9901, because the method returns a bool. The null result
  // pointer must stay unused.
  EXPECT_EQ(hw.cHW::GetVNAIFBandwidth(1.5, nullptr), false) << "slot 92 GetVNAIFBandwidth";
  // The default does not hand the frequency back unrounded: 1.5 goes in and -1.0 comes out.
  // Callers have to treat a negative result as no answer and not tune to it.
  EXPECT_EQ(hw.cHW::RoundToTgFreqResolution(1.5), -1.0) << "slot 95 RoundToTgFreqResolution";
}

// These defaults do two things at once: they return 9901 and still write true. Code that looks
// just at the flag carries on as if locked, while code that checks the status learns that nothing
// was measured.
TEST(DeviceDefaults, HardwareModelLockChecksReportLockedAndNotSupported) {
  Fixture f;
  bool locked = false;
  EXPECT_EQ(f.hw.cHW::CheckLo1LockStatus(&locked, 20000), 9901);
  EXPECT_TRUE(locked);
  // Reset before the next call, otherwise the true left by the previous check would satisfy the
  // expectation even if this body wrote nothing.
  locked = false;
  EXPECT_EQ(f.hw.cHW::CheckLo2LockStatus(&locked, 20000), 9901);
  EXPECT_TRUE(locked);
  locked = false;
  EXPECT_EQ(f.hw.cHW::CheckLo1ClockLockStatus(&locked, 20000), 9901);
  EXPECT_TRUE(locked);
  EXPECT_EQ(f.hw.cHW::CheckLo1LockStatus(nullptr, 20000), 9901);  // a null result is left alone
  // Starts at false because the tracking check is expected to leave it alone; after the three
  // resets above, a true here would mean that the body wrote to it.
  locked = false;
  EXPECT_EQ(f.hw.cHW::CheckTgLockStatus(&locked, 20000), 9901);
  EXPECT_FALSE(locked);  // untouched
}

TEST(DeviceDefaults, HardwareModelLevelLimitsLeaveTheRecordAlone) {
  Fixture f;
  // The three levels have different values, so a body that cleared the record or mixed up its
  // fields would be noticed. The first, second and fourth members are the ones compared below.
  TgLevelLimits limits{-1.0, -2.0, true, -3.0, true};
  EXPECT_EQ(f.hw.cHW::GetTgLevelLimits(0, &limits), 9901);
  EXPECT_EQ(limits.RefLevel, -1.0);
  EXPECT_EQ(limits.TgOutputLevel, -2.0);
  EXPECT_EQ(limits.RFAttenuation, -3.0);
}

// The two stored members behave differently: the manager is bound at construction and must be the
// very same object, while the config file starts as null and may be set later. cHW hands back the
// pointer it was given.
TEST(DeviceDefaults, HardwareModelHoldsManagerAndConfigFile) {
  Fixture f;
  EXPECT_EQ(&f.hw.GetDataManager(), &f.manager);
  EXPECT_EQ(f.hw.GetConfigFile(), nullptr);
  auto* config = reinterpret_cast<ConfigFileBase*>(&f.usb);  // only the pointer value is stored
  f.hw.SetConfigFile(config);
  EXPECT_EQ(f.hw.GetConfigFile(), config);
}

// A plain RFControlProduct is created, so qualified and unqualified calls would reach the same
// body; the qualified form keeps the list in line with the other tests. The object holds a pointer
// to f.rf, which is why the fixture is declared first and destroyed last.
TEST(DeviceDefaults, RFControlProductBodies) {
  Fixture f;
  RFControlProduct product(f.rf);
  product.RFControlProduct::InitializeProduct();
  product.RFControlProduct::SetRFSafeState();
  EXPECT_EQ(product.RFControlProduct::ReadTemp(), 0.0) << "slot 3 ReadTemp";
  // Not locked is the default at this level, whereas cHW's lock checks write true. The two layers
  // therefore disagree for a series that overrides neither, and a caller must know which one it
  // asks.
  EXPECT_EQ(product.RFControlProduct::LO1Locked(true, true), false) << "slot 4 LO1Locked";
  EXPECT_EQ(product.RFControlProduct::LO1ClockLocked(), false) << "slot 5 LO1ClockLocked";
  EXPECT_EQ(product.RFControlProduct::LO2Locked(), false) << "slot 6 LO2Locked";
  EXPECT_EQ(product.RFControlProduct::LO1VcoLocked(), false) << "slot 7 LO1VcoLocked";
  EXPECT_EQ(product.RFControlProduct::GetLO2Enable(), false) << "slot 8 GetLO2Enable";
  // The enable and select setters in this test are accepted and forgotten: the class has no member
  // besides its table pointer and the RF control pointer. A series that needs the state must
  // override getter and setter as a pair.
  product.RFControlProduct::SetLO2Enable(true);
  EXPECT_EQ(product.RFControlProduct::GetMEAmpEnable(), false) << "slot 10 GetMEAmpEnable";
  product.RFControlProduct::SetMEAmpEnable(true);
  EXPECT_EQ(product.RFControlProduct::GetMEAmpSelect(), false) << "slot 12 GetMEAmpSelect";
  product.RFControlProduct::SetMEAmpSelect(true);
  EXPECT_EQ(product.RFControlProduct::GetLFAmpEnable(), false) << "slot 14 GetLFAmpEnable";
  product.RFControlProduct::SetLFAmpEnable(true);
  EXPECT_EQ(product.RFControlProduct::GetNrmSourceEnable(), false) << "slot 16 GetNrmSourceEnable";
  product.RFControlProduct::SetNrmSourceEnable(true);
  // Zero samples means no digital path delay is added for a series that does not state its own.
  EXPECT_EQ(product.RFControlProduct::GetDigitalPathDelaySamples(), 0u) << "slot 18 GetDigitalPathDelaySamples";
  product.RFControlProduct::SetPreampEnable(true);
  product.RFControlProduct::SetInputEnable(true);
  // The input counts as enabled by default, in contrast to the amplifiers and the LO2 above. The
  // preceding setter has no part in it, so a series with a switchable input needs both overrides.
  EXPECT_EQ(product.RFControlProduct::GetInputEnable(), true) << "slot 21 GetInputEnable";
  EXPECT_EQ(product.RFControlProduct::ReservedFalse(), false) << "slot 22 ReservedFalse";
}

// This base answers with status 0 where others return 9901, so a caller cannot tell from the
// status that a setting had no effect. The class has no data members, so nothing passed to a
// setter can be read back.
TEST(DeviceDefaults, DataManagerProductBodies) {
  DataManagerProduct product;
  bool allow = false;
  // The flag starts as false so that the true must come from the body: a reset after an error is
  // allowed unless a series forbids it. The null call further down shows that the result pointer
  // is optional.
  EXPECT_EQ(product.AllowResetOnError(&allow), 0);
  EXPECT_TRUE(allow);
  EXPECT_EQ(product.AllowResetOnError(nullptr), 0);
  EXPECT_EQ(product.GetLO1Freq(), 0.0);
  // Both LO1 setters return nothing and change nothing visible, since the getter above is a fixed
  // 0.0. They are called for their null effect alone.
  product.SetLO1Freq(5e9, 1e9, true);
  product.SetLO1FreqOnly(5e9);
  product.GetProductData();
  EXPECT_EQ(product.SetExternalRefEnable(true), 0);
  // Set to true because a body that wrote a default false would then be caught. Status 0 together
  // with an unwritten result means that callers must initialise their variable first.
  bool ext = true;
  EXPECT_EQ(product.GetExternalRefEnable(&ext), 0);
  EXPECT_TRUE(ext);  // untouched
  EXPECT_EQ(product.GetLastElapsedExtRefLockTimeMilliseconds(), 0);
}

// These are start values that a series replaces in its own definitions. Zero minimum versions let
// any non-negative firmware version pass a plain lower-bound comparison, while a zero temperature
// threshold or trigger level is a placeholder that says nothing about the device.
TEST(DeviceDefaults, SeriesDefinitionsBase) {
  cDefinitions definitions;
  EXPECT_EQ(definitions.lockQueryMode, 3);
  // The text is compared, not the pointer, because two equal string literals need not share an
  // address.
  EXPECT_STREQ(definitions.GetDefaultModelName(), "Not Set");
  EXPECT_EQ(definitions.overTemperatureThreshold, 0.0);
  EXPECT_EQ(definitions.minFPGAVersion, 0.0);
  EXPECT_EQ(definitions.minFX3Version, 0.0);
  EXPECT_EQ(definitions.maxIFPowerTriggerLevel, 0);
}

// Fills chosen positions of the protected word table through a derived class. A field descriptor
// is three consecutive words, lsb, width and reserved, addressed by the position of the first:
// words 97 and 98 describe a field one bit wide at bit 6, and 1001 to 1003 one that is two bits
// wide at bit 4.
class FilledRegisters : public cControlRegisters {
 public:
  FilledRegisters() {
    m_words[0] = 0x8000;
    m_words[1] = 0x4000;
    m_words[2] = 0x30;
    m_words[97] = 6;
    m_words[98] = 1;
    m_words[1001] = 4;
    m_words[1002] = 2;
    m_words[1003] = 1;
  }
};

// Covers an untouched map, a filled one and positions beyond the table. The descriptors are
// checked through Field and BitFieldMask, so a change to the order of the three descriptor words
// fails here even if Word still returns the right numbers.
TEST(DeviceDefaults, RegisterMapStartsZeroAndReadsByPosition) {
  cControlRegisters empty;
  // Fatal on purpose: if the table is not cleared, the loop stops at the first bad word instead of
  // printing about a thousand failures.
  for (int i = 0; i < cControlRegisters::kWordCount; ++i) ASSERT_EQ(empty.Word(i), 0) << i;
  EXPECT_EQ(empty.Field(97).width, 0);
  // A width of zero gives an empty mask, so a field that is not defined selects no bits when the
  // mask is applied to a register value.
  EXPECT_EQ(empty.BitFieldMask(97), 0u);

  FilledRegisters map;
  EXPECT_EQ(map.Word(cControlRegisters::kSetAliasWord), 0x8000);
  EXPECT_EQ(map.Word(cControlRegisters::kClearAliasWord), 0x4000);
  EXPECT_EQ(map.Word(2), 0x30);
  // One bit shifted up by six: ((1 << 1) - 1) << 6 = 0x40.
  EXPECT_EQ(map.BitFieldMask(97), 0x40u);
  // Positions run from 0 to 1003, so a descriptor starting at 1001 uses the last three words.
  // Starting at 1002 it would need word 1004, which is why Field(1002) is expected to be absent
  // below.
  const FieldDescriptor last = map.Field(1001);  // the last whole descriptor of the table
  EXPECT_EQ(last.lsb, 4);
  EXPECT_EQ(last.width, 2);
  EXPECT_EQ(last.reserved, 1);
  // Positions outside the table read as absent instead of past the end.
  EXPECT_EQ(map.Word(-1), 0);
  // The first position past the end; 1003 is the last valid one.
  EXPECT_EQ(map.Word(1004), 0);
  EXPECT_EQ(map.Field(1002).width, 0);
  EXPECT_EQ(map.Field(-3).width, 0);
  // The table must lie directly in the object behind the table pointer, with nothing else beside
  // it: with 8-byte pointers that is 8 + 4016 = 4024 bytes. A new member in this class breaks the
  // check.
  EXPECT_EQ(sizeof(cControlRegisters), sizeof(void*) + 1004 * sizeof(std::int32_t));
}

// The 24 table getters return null for a series without that table, so users of the constants must
// test the pointer before reading. The remaining methods are checked for their fixed answers and
// for leaving the caller's memory alone.
TEST(DeviceDefaults, CalibrationConstantsBodies) {
  Fixture f;
  ProbeConstants constants(f.manager);
  // Known content in the buffer: the error-string call below gets its real size, so it could write
  // legally, and the later comparison proves that it did not.
  char text[8] = "keep";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathGainConstant(), nullptr) << "slot 1 GetRFPathGainConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathIFVGAConstant(), nullptr) << "slot 2 GetRFPathIFVGAConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathIFAttenConstant(), nullptr) << "slot 3 GetRFPathIFAttenConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRefOscConstant(), nullptr) << "slot 4 GetRefOscConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathRFAttenConstant(), nullptr) << "slot 5 GetRFPathRFAttenConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathRF1dBAttenConstant(), nullptr) << "slot 6 GetRFPathRF1dBAttenConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathRF20dBAttenConstant(), nullptr) << "slot 7 GetRFPathRF20dBAttenConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathRF10dBAttenConstant(), nullptr) << "slot 8 GetRFPathRF10dBAttenConstant";
  // The channel response tables follow the same rule as the gain and attenuator tables above: a
  // missing table is a null pointer and not an empty record, so there is no point count to look at
  // first.
  EXPECT_EQ(constants.CalibrationBaseConstants::GetIFChanRespConstant(), nullptr) << "slot 9 GetIFChanRespConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFChanRespConstant(), nullptr) << "slot 10 GetRFChanRespConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLFPathGainConstant(), nullptr) << "slot 11 GetLFPathGainConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetRFPathGainNormConstant(), nullptr) << "slot 12 GetRFPathGainNormConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetIFChanRespNormConstant(), nullptr) << "slot 13 GetIFChanRespNormConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetPRBSNormConstant(), nullptr) << "slot 14 GetPRBSNormConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetHDRNormConstant(), nullptr) << "slot 15 GetHDRNormConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetHighPhaseConstant(), nullptr) << "slot 16 GetHighPhaseConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetTGFlatnessConstant(), nullptr) << "slot 17 GetTGFlatnessConstant";
  // The VCO tables are optional in the same way. Null has to be handled by whoever tunes with
  // them, because the getters have no status that could report the absence.
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLo1VcoConstant(), nullptr) << "slot 18 GetLo1VcoConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetTgVcoConstant(), nullptr) << "slot 19 GetTgVcoConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetVNAOnePortConstant(), nullptr) << "slot 20 GetVNAOnePortConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLo1OutputPowerConstant(), nullptr) << "slot 21 GetLo1OutputPowerConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLo1MFCOutputPowerConstant(), nullptr) << "slot 22 GetLo1MFCOutputPowerConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLo1VcoFreqOverrideConstant(), nullptr) << "slot 23 GetLo1VcoFreqOverrideConstant";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetLo1MFCVgaDacSetting(), nullptr) << "slot 24 GetLo1MFCVgaDacSetting";
  // Returns 9901 without ending or clearing the buffer, so a caller that prints it regardless of
  // the status shows whatever was there before.
  EXPECT_EQ(constants.CalibrationBaseConstants::GetCalibConstantFilesErrorString(text, static_cast<std::int32_t>(sizeof text)), 9901) << "slot 25 GetCalibConstantFilesErrorString";
  EXPECT_EQ(constants.CalibrationBaseConstants::GetPathGainNorm(), 0.0) << "slot 27 GetPathGainNorm";
  // The three results are null, so the default must return without storing a gain. With no return
  // value either, a caller has to preset its variables.
  constants.CalibrationBaseConstants::GetTgFlatnessGain(1.5, 1.5, nullptr, nullptr, nullptr);
  constants.CalibrationBaseConstants::SetRFPathHeadroom(1.5);
  constants.CalibrationBaseConstants::SetLFPathHeadroom(1.5);
  // Still 10.0 after 1.5 was passed to both headroom setters: the base has no member for it. The
  // flag makes no difference either, as the call with false at the end of the test shows.
  EXPECT_EQ(constants.CalibrationBaseConstants::GetPathHeadroom(true), 10.0) << "slot 31 GetPathHeadroom";
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(constants.GetPathHeadroom(false), 10.0);
}

// Calls the base bodies of the calibration engine by qualified name, so overrides in
// ProbeCalibration do not get in the way. The first part holds the defaults with a meaning of
// their own, such as 0, null, false or 4. From slot 15 on the answer is 9901 throughout, and null
// results make sure that no body writes before refusing. The numbers 3 to 5 and 47 do not occur in
// the messages.
TEST(DeviceDefaults, CalibrationEngineBodies) {
  Fixture f;
  ProbeCalibration cal(f.manager, f.rf, f.hw, f.usb, f.iq);
  cal.CalibrationBase::LoadNormalizationCache();
  // Success and not 9901, with a null argument: having no correction state to update is not an
  // error, so a series without corrections does not make its caller fail.
  EXPECT_EQ(cal.CalibrationBase::UpdateCorrectionState(nullptr), 0) << "slot 2 UpdateCorrectionState";
  // Null says that there is no channel correction. Code that fetches it has to check before
  // applying, and selecting one through the base in the next call does not change that.
  EXPECT_EQ(cal.CalibrationBase::GetChannelCorrection(), nullptr) << "slot 6 GetChannelCorrection";
  cal.CalibrationBase::SelectChannelCorrection();
  // A fixed setting that does not come from the hardware model, whose default preamp getter
  // answers false.
  EXPECT_EQ(cal.CalibrationBase::GetPreampSetting(), 4) << "slot 8 GetPreampSetting";
  EXPECT_EQ(cal.CalibrationBase::SetCalibrationSourcePath(static_cast<std::int32_t>(1)), 9901) << "slot 9 SetCalibrationSourcePath";
  cal.CalibrationBase::ReservedNoOp1(true);
  cal.CalibrationBase::SetLoRfOutputAll(true);
  // The default is to not use a single correction. The setter that follows is accepted, but its
  // effect is not read back here.
  EXPECT_EQ(cal.CalibrationBase::GetUseSingleCorrection(), false) << "slot 12 GetUseSingleCorrection";
  cal.CalibrationBase::SetUseSingleCorrection(true);
  // The embedded record; its contents are pinned in PlaybackCorrectionTableTest.
  PlaybackCorrectionTable* record = cal.CalibrationBase::GetPlaybackCorrectionTable();
  // The two comparisons place the address inside the bytes of cal itself. The record is therefore
  // never null here, must not be freed by the caller, and is valid for as long as the calibration
  // object.
  EXPECT_GE(reinterpret_cast<const char*>(record), reinterpret_cast<const char*>(&cal)) << "slot 14 GetPlaybackCorrectionTable";
  EXPECT_LT(reinterpret_cast<const char*>(record), reinterpret_cast<const char*>(&cal) + sizeof cal) << "slot 14 GetPlaybackCorrectionTable";
  // The ADC readers come first in the long row of refusals. They must not touch their results,
  // which the null pointers check here and real variables check in the next test.
  EXPECT_EQ(cal.CalibrationBase::GetAdcPeakPowerCorrected(nullptr), 9901) << "slot 15 GetAdcPeakPowerCorrected";
  EXPECT_EQ(cal.CalibrationBase::CalGP_GetAdcPeakPower(nullptr), 9901) << "slot 16 CalGP_GetAdcPeakPower";
  EXPECT_EQ(cal.CalibrationBase::CalGP_GetAdcPowerAndCodes(nullptr, nullptr, nullptr), 9901) << "slot 17 CalGP_GetAdcPowerAndCodes";
  EXPECT_EQ(cal.CalibrationBase::CalGP_GetAdcPower(nullptr), 9901) << "slot 18 CalGP_GetAdcPower";
  // The settings for a measurement are refused as well, so a calibration sequence on such a series
  // already fails while it is being set up.
  EXPECT_EQ(cal.CalibrationBase::SetAdcCaptureLength(static_cast<std::int32_t>(1)), 9901) << "slot 19 SetAdcCaptureLength";
  EXPECT_EQ(cal.CalibrationBase::SetCalibrationPathMode(static_cast<std::int32_t>(1)), 9901) << "slot 20 SetCalibrationPathMode";
  // Setter and getter of the normalised gain both refuse, so a caller never gets a gain that looks
  // valid but was not stored.
  EXPECT_EQ(cal.CalibrationBase::SetRFPathGainNorm(1.5, 1.5), 9901) << "slot 21 SetRFPathGainNorm";
  EXPECT_EQ(cal.CalibrationBase::GetRFPathGainNorm(1.5, nullptr), 9901) << "slot 22 GetRFPathGainNorm";
  // The warm-up flag is reported by status too: with 9901 the flag variable is not written, so it
  // must not be read as cold or warm.
  EXPECT_EQ(cal.CalibrationBase::Get_CAL_Warmup(nullptr), 9901) << "slot 23 Get_CAL_Warmup";
  EXPECT_EQ(cal.CalibrationBase::Set_CAL_Warmup(true), 9901) << "slot 24 Set_CAL_Warmup";
  EXPECT_EQ(cal.CalibrationBase::SetTestStationVersion(nullptr), 9901) << "slot 25 SetTestStationVersion";
  // Returns at once with 9901. The limits and intervals that follow are refused in the same way,
  // so an alignment scheduler finds no usable times and must check the status of every query.
  EXPECT_EQ(cal.CalibrationBase::RunAlignment(), 9901) << "slot 26 RunAlignment";
  EXPECT_EQ(cal.CalibrationBase::GetAlignTempLimitUpper(nullptr), 9901) << "slot 27 GetAlignTempLimitUpper";
  EXPECT_EQ(cal.CalibrationBase::GetAlignTempLimitLower(nullptr), 9901) << "slot 28 GetAlignTempLimitLower";
  EXPECT_EQ(cal.CalibrationBase::GetMinutesForFirstAlignment(nullptr), 9901) << "slot 29 GetMinutesForFirstAlignment";
  EXPECT_EQ(cal.CalibrationBase::GetMinutesForOtherAlignment(nullptr), 9901) << "slot 30 GetMinutesForOtherAlignment";
  // Array pointers are null while the counts are 1. A default that trusted the count and walked
  // the arrays would crash, so this also shows that the inputs are not read.
  EXPECT_EQ(cal.CalibrationBase::CalGP_MFC_StoreCSOData(nullptr), 9901) << "slot 31 CalGP_MFC_StoreCSOData";
  EXPECT_EQ(cal.CalibrationBase::AssembleCSOVNAData(nullptr, nullptr, static_cast<int>(1), static_cast<int>(1), true), 9901) << "slot 32 AssembleCSOVNAData";
  EXPECT_EQ(cal.CalibrationBase::CalGP_MFC_LoadConfig(nullptr, static_cast<int>(1)), 9901) << "slot 33 CalGP_MFC_LoadConfig";
  EXPECT_EQ(cal.CalibrationBase::CalGP_MFC_CSOConvertCalData(), 9901) << "slot 34 CalGP_MFC_CSOConvertCalData";
  EXPECT_EQ(cal.CalibrationBase::GetCalBandCount(nullptr), 9901) << "slot 35 GetCalBandCount";
  // This result is a pointer to a pointer. The base does not set it to null, so a caller must
  // initialise its own pointer or check the status before using it.
  EXPECT_EQ(cal.CalibrationBase::GetCalBandStartFreqs(nullptr), 9901) << "slot 36 GetCalBandStartFreqs";
  EXPECT_EQ(cal.CalibrationBase::GetCalBandEdges(nullptr), 9901) << "slot 37 GetCalBandEdges";
  EXPECT_EQ(cal.CalibrationBase::GetCalBandStopFreqs(nullptr), 9901) << "slot 38 GetCalBandStopFreqs";
  // The steps of this procedure, from setting a code to writing to the device, are separate
  // virtual methods and each refuses by itself. A series that overrides just some of them leaves a
  // procedure that stops in the middle.
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCVgaDac_SetDacCode(static_cast<unsigned>(1)), 9901) << "slot 39 CalLO1MFCVgaDac_SetDacCode";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCVgaDac_ReadPowerDetector(nullptr), 9901) << "slot 40 CalLO1MFCVgaDac_ReadPowerDetector";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCVgaDac_SetPointCount(static_cast<unsigned>(1)), 9901) << "slot 41 CalLO1MFCVgaDac_SetPointCount";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCVgaDac_SetCalibData(static_cast<unsigned>(1), 1.5, static_cast<unsigned>(1)), 9901) << "slot 42 CalLO1MFCVgaDac_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCVgaDac_WriteToDevice(), 9901) << "slot 43 CalLO1MFCVgaDac_WriteToDevice";
  // The one-port group covers setup, measuring, reading back and storing. Every step returns 9901
  // independently of the others, so none relies on an earlier InitCalData, and the test can call
  // them in any order.
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_InitCalData(static_cast<int>(1), static_cast<int>(1), nullptr, nullptr), 9901) << "slot 44 CAL_VNA_OnePort_InitCalData";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_MeasureBand(static_cast<int>(1), static_cast<int>(1)), 9901) << "slot 45 CAL_VNA_OnePort_MeasureBand";
  // A standard count of 1 with three null arrays: the default must refuse before looking at the
  // data.
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_SetStandardData(static_cast<int>(1), static_cast<int>(1), static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 46 CAL_VNA_OnePort_SetStandardData";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetStandardData(static_cast<int>(1), static_cast<int>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 48 CAL_VNA_OnePort_GetStandardData";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetCalFreqs(nullptr, nullptr), 9901) << "slot 49 CAL_VNA_OnePort_GetCalFreqs";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetStandardArrays(static_cast<int>(1), static_cast<int>(1), nullptr, nullptr, nullptr, nullptr, nullptr), 9901) << "slot 50 CAL_VNA_OnePort_GetStandardArrays";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_SetupBand(static_cast<int>(1)), 9901) << "slot 51 CAL_VNA_OnePort_SetupBand";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetCalInfo(nullptr, static_cast<int>(1)), 9901) << "slot 52 CAL_VNA_OnePort_GetCalInfo";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_Calibrate(static_cast<int>(1), 1.5, 1.5, 1.5, 1.5), 9901) << "slot 53 CAL_VNA_OnePort_Calibrate";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetLimit(true, nullptr), 9901) << "slot 54 CAL_VNA_OnePort_GetLimit";
  // Writing to and reading from the device are refused here before any data exists. The status
  // 9901 is what tells a caller that no stored calibration was replaced.
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_WriteToDevice(), 9901) << "slot 55 CAL_VNA_OnePort_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_ReadFromDevice(), 9901) << "slot 56 CAL_VNA_OnePort_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_SetFrequency(1.5), 9901) << "slot 57 CAL_VNA_OnePort_SetFrequency";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_MeasureDUT(nullptr, nullptr), 9901) << "slot 58 CAL_VNA_OnePort_MeasureDUT";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_GetCalibrationInfo(nullptr), 9901) << "slot 59 CAL_VNA_OnePort_GetCalibrationInfo";
  EXPECT_EQ(cal.CalibrationBase::CAL_VNA_OnePort_IsStandardMeasured(nullptr, static_cast<int>(1)), 9901) << "slot 60 CAL_VNA_OnePort_IsStandardMeasured";
  // A DAC value of 1 would be a real change on hardware with this adjustment. The default takes no
  // notice of it and refuses, as does the read-back that follows.
  EXPECT_EQ(cal.CalibrationBase::CalRefOsc_SetDAC(static_cast<std::int32_t>(1)), 9901) << "slot 61 CalRefOsc_SetDAC";
  EXPECT_EQ(cal.CalibrationBase::CalRefOsc_GetDAC(nullptr), 9901) << "slot 62 CalRefOsc_GetDAC";
  EXPECT_EQ(cal.CalibrationBase::CalRefOsc_GetCalibData(nullptr), 9901) << "slot 63 CalRefOsc_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRefOsc_WriteToDevice(), 9901) << "slot 64 CalRefOsc_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRefOsc_ReadFromDevice(), 9901) << "slot 65 CalRefOsc_ReadFromDevice";
  // Deriving, fetching, writing and reading a tuning table are one sequence, and the LO1 and
  // tracking generator versions have the same four steps with the same arguments. A change to one
  // default should normally be made to both.
  EXPECT_EQ(cal.CalibrationBase::CAL_LO1VCO_DeriveTuningTable(), 9901) << "slot 66 CAL_LO1VCO_DeriveTuningTable";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Vco_GetTable(nullptr, nullptr), 9901) << "slot 67 CalLO1Vco_GetTable";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Vco_WriteToDevice(), 9901) << "slot 68 CalLO1Vco_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Vco_ReadFromDevice(), 9901) << "slot 69 CalLO1Vco_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CAL_TGVCO_DeriveTuningTable(), 9901) << "slot 70 CAL_TGVCO_DeriveTuningTable";
  EXPECT_EQ(cal.CalibrationBase::CalTGVco_GetTable(nullptr, nullptr), 9901) << "slot 71 CalTGVco_GetTable";
  EXPECT_EQ(cal.CalibrationBase::CalTGVco_WriteToDevice(), 9901) << "slot 72 CalTGVco_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalTGVco_ReadFromDevice(), 9901) << "slot 73 CalTGVco_ReadFromDevice";
  // The null result and the flag show that nothing is allocated or reported by the default: a
  // caller that expects a number of points from the initialisation has to check the status first.
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_InitCalibData(static_cast<std::int32_t>(1), true, static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr), 9901) << "slot 74 CalLFPathGain_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_SetupHw(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)), 9901) << "slot 75 CalLFPathGain_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_GetSettingValue(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr), 9901) << "slot 76 CalLFPathGain_GetSettingValue";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_SetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr, nullptr), 9901) << "slot 77 CalLFPathGain_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_GetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 78 CalLFPathGain_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_WriteToDevice(), 9901) << "slot 79 CalLFPathGain_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGain_ReadFromDevice(), 9901) << "slot 80 CalLFPathGain_ReadFromDevice";
  // A reserved entry with a return value, unlike ReservedNoOp1 above, which returns nothing. It
  // has to report 9901 like its neighbours and not success.
  EXPECT_EQ(cal.CalibrationBase::ReservedNoOp2(nullptr), 9901) << "slot 81 ReservedNoOp2";
  EXPECT_EQ(cal.CalibrationBase::CalGP_AlignCW(true, nullptr), 9901) << "slot 82 CalGP_AlignCW";
  // The same seven calls with the same arguments follow for the 1 dB, 20 dB and 10 dB attenuators,
  // at slots 83, 90 and 97. The blocks are kept separate because a series may have one of these
  // attenuators and not the others.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_SetupHw(static_cast<std::int32_t>(1)), 9901) << "slot 83 CalRFSPRF1dBAtten_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_GetSettingValue(static_cast<std::int32_t>(1), nullptr), 9901) << "slot 84 CalRFSPRF1dBAtten_GetSettingValue";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_InitCalibData(true, static_cast<std::int32_t>(1), nullptr), 9901) << "slot 85 CalRFSPRF1dBAtten_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_SetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr, nullptr), 9901) << "slot 86 CalRFSPRF1dBAtten_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 87 CalRFSPRF1dBAtten_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_WriteToDevice(), 9901) << "slot 88 CalRFSPRF1dBAtten_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF1dBAtten_ReadFromDevice(), 9901) << "slot 89 CalRFSPRF1dBAtten_ReadFromDevice";
  // Second block of the attenuator family, seven slots after the first. A method added to one
  // family would shift the slot numbers of everything behind it, and the messages would then need
  // renumbering.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_SetupHw(static_cast<std::int32_t>(1)), 9901) << "slot 90 CalRFSPRF20dBAtten_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_GetSettingValue(static_cast<std::int32_t>(1), nullptr), 9901) << "slot 91 CalRFSPRF20dBAtten_GetSettingValue";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_InitCalibData(true, static_cast<std::int32_t>(1), nullptr), 9901) << "slot 92 CalRFSPRF20dBAtten_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_SetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr, nullptr), 9901) << "slot 93 CalRFSPRF20dBAtten_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 94 CalRFSPRF20dBAtten_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_WriteToDevice(), 9901) << "slot 95 CalRFSPRF20dBAtten_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF20dBAtten_ReadFromDevice(), 9901) << "slot 96 CalRFSPRF20dBAtten_ReadFromDevice";
  // Third block. The order of steps is again setup, setting value, initialisation, set, get, write
  // and read.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_SetupHw(static_cast<std::int32_t>(1)), 9901) << "slot 97 CalRFSPRF10dBAtten_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_GetSettingValue(static_cast<std::int32_t>(1), nullptr), 9901) << "slot 98 CalRFSPRF10dBAtten_GetSettingValue";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_InitCalibData(true, static_cast<std::int32_t>(1), nullptr), 9901) << "slot 99 CalRFSPRF10dBAtten_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_SetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr, nullptr), 9901) << "slot 100 CalRFSPRF10dBAtten_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 101 CalRFSPRF10dBAtten_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_WriteToDevice(), 9901) << "slot 102 CalRFSPRF10dBAtten_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRF10dBAtten_ReadFromDevice(), 9901) << "slot 103 CalRFSPRF10dBAtten_ReadFromDevice";
  // The VGA and attenuator normalisations have the same five steps each. They take no input data:
  // storing and normalising have no arguments, and results come back just through the getter with
  // its two null pointers.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaNorm_Store(), 9901) << "slot 104 CalRFSPIFVgaNorm_Store";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaNorm_Normalize(), 9901) << "slot 105 CalRFSPIFVgaNorm_Normalize";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaNorm_GetCalibData(nullptr, nullptr), 9901) << "slot 106 CalRFSPIFVgaNorm_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaNorm_WriteToDevice(), 9901) << "slot 107 CalRFSPIFVgaNorm_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaNorm_ReadFromDevice(), 9901) << "slot 108 CalRFSPIFVgaNorm_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFAttenNorm_Store(), 9901) << "slot 109 CalRFSPIFAttenNorm_Store";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFAttenNorm_Normalize(), 9901) << "slot 110 CalRFSPIFAttenNorm_Normalize";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFAttenNorm_GetCalibData(nullptr, nullptr), 9901) << "slot 111 CalRFSPIFAttenNorm_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFAttenNorm_WriteToDevice(), 9901) << "slot 112 CalRFSPIFAttenNorm_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFAttenNorm_ReadFromDevice(), 9901) << "slot 113 CalRFSPIFAttenNorm_ReadFromDevice";
  // Here initialisation comes before the hardware setup, the reverse of the attenuator blocks. As
  // the defaults keep no state, the order has no influence on the result of this test.
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_InitCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)), 9901) << "slot 114 CalIFChanResp_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_SetupHw(static_cast<std::int32_t>(1)), 9901) << "slot 115 CalIFChanResp_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_SetCalibData(static_cast<std::int32_t>(1), 1.5, 1.5, 1.5, static_cast<std::int32_t>(1), nullptr), 9901) << "slot 116 CalIFChanResp_SetCalibData";
  // Seven results are requested at once and all are null, so a default that filled even one of
  // them would crash.
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 9901) << "slot 117 CalIFChanResp_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_WriteToDevice(), 9901) << "slot 118 CalIFChanResp_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanResp_ReadFromDevice(), 9901) << "slot 119 CalIFChanResp_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_GetPointCount(nullptr), 9901) << "slot 120 CalRFChanResp_GetPointCount";
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_GetFreqs(nullptr), 9901) << "slot 121 CalRFChanResp_GetFreqs";
  // Two counts of 1 with null arrays: neither the frequencies nor the settings may be read before
  // the refusal.
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_InitCalibData(true, static_cast<std::int32_t>(1), nullptr, static_cast<std::int32_t>(1), nullptr), 9901) << "slot 122 CalRFChanResp_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_SetCalibData(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr), 9901) << "slot 123 CalRFChanResp_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_WriteToDevice(), 9901) << "slot 124 CalRFChanResp_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFChanResp_ReadFromDevice(), 9901) << "slot 125 CalRFChanResp_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_InitCalibData(static_cast<std::int32_t>(1)), 9901) << "slot 126 CalRFSPGainNorm_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_SetupHw(true, true), 9901) << "slot 127 CalRFSPGainNorm_SetupHw";
  // The level would come from a measurement. With 9901 the variable stays unwritten, so an old
  // value must not be used as a fresh reading.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_GetInternalLevel(nullptr), 9901) << "slot 128 CalRFSPGainNorm_GetInternalLevel";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 129 CalRFSPGainNorm_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_SetCalibData(static_cast<std::int32_t>(1), 1.5, 1.5, static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)), 9901) << "slot 130 CalRFSPGainNorm_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_WriteToDevice(), 9901) << "slot 131 CalRFSPGainNorm_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNorm_ReadFromDevice(), 9901) << "slot 132 CalRFSPGainNorm_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormBexel_Normalize(), 9901) << "slot 133 CalRFSPGainNormBexel_Normalize";
  // Measuring refuses without arguments, and so do the getter and the two device transfers after
  // it. A caller that ignores the first status gets the same answer from every later step.
  EXPECT_EQ(cal.CalibrationBase::CalPRBSNorm_Measure(), 9901) << "slot 134 CalPRBSNorm_Measure";
  EXPECT_EQ(cal.CalibrationBase::CalPRBSNorm_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 135 CalPRBSNorm_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalPRBSNorm_WriteToDevice(), 9901) << "slot 136 CalPRBSNorm_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalPRBSNorm_ReadFromDevice(), 9901) << "slot 137 CalPRBSNorm_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalPRBSNormBexel_Normalize(), 9901) << "slot 138 CalPRBSNormBexel_Normalize";
  EXPECT_EQ(cal.CalibrationBase::NormHDR_PRBSBexel_Run(), 9901) << "slot 139 NormHDR_PRBSBexel_Run";
  EXPECT_EQ(cal.CalibrationBase::CalHighPhase_Measure(), 9901) << "slot 140 CalHighPhase_Measure";
  EXPECT_EQ(cal.CalibrationBase::CalHighPhase_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 141 CalHighPhase_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalHighPhase_WriteToDevice(), 9901) << "slot 142 CalHighPhase_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalHighPhase_ReadFromDevice(), 9901) << "slot 143 CalHighPhase_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalHighPhase_SetValue(1.5), 9901) << "slot 144 CalHighPhase_SetValue";
  // The flatness data has several readers and writers with different argument lists. They are
  // refused one by one, so an override of the table getter does not make the point getter usable.
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_InitCalibData(static_cast<std::int32_t>(1), nullptr), 9901) << "slot 145 CalTGFlatness_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_SetupHw(), 9901) << "slot 146 CalTGFlatness_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_GetTable(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 9901) << "slot 147 CalTGFlatness_GetTable";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_SetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr, 1.5), 9901) << "slot 148 CalTGFlatness_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_GetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr), 9901) << "slot 149 CalTGFlatness_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_SetPowerTable(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), nullptr), 9901) << "slot 150 CalTGFlatness_SetPowerTable";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_WriteToDevice(), 9901) << "slot 151 CalTGFlatness_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalTGFlatness_ReadFromDevice(), 9901) << "slot 152 CalTGFlatness_ReadFromDevice";
  // The three direct tracking generator controls take their raw values as arguments and return
  // just a status. The default must not report success, because a test station would then measure
  // a level that was never set.
  EXPECT_EQ(cal.CalibrationBase::CalTG_SetLevelDAC(static_cast<std::uint16_t>(1)), 9901) << "slot 153 CalTG_SetLevelDAC";
  EXPECT_EQ(cal.CalibrationBase::CalTG_SetLOOutputPower(static_cast<std::int32_t>(1)), 9901) << "slot 154 CalTG_SetLOOutputPower";
  EXPECT_EQ(cal.CalibrationBase::CalTG_SetAttenuator(static_cast<std::int32_t>(1)), 9901) << "slot 155 CalTG_SetAttenuator";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Level_ReplaceLowBandEntries(), 9901) << "slot 156 CalLO1Level_ReplaceLowBandEntries";
  // The plain and the MFC versions of the LO1 level calls match argument for argument, at slots
  // 157 to 160 and 161 to 164. Replacing the low-band entries exists for the plain version alone
  // in this list.
  EXPECT_EQ(cal.CalibrationBase::CalLO1Level_SetOutputPower(1.5, static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)), 9901) << "slot 157 CalLO1Level_SetOutputPower";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Level_SetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr), 9901) << "slot 158 CalLO1Level_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Level_GetCalibData(nullptr, nullptr, nullptr, nullptr), 9901) << "slot 159 CalLO1Level_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLO1Level_GetOutputLevel(1.5, nullptr, nullptr), 9901) << "slot 160 CalLO1Level_GetOutputLevel";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCLevel_SetOutputPower(1.5, static_cast<std::int32_t>(1), static_cast<std::int32_t>(1)), 9901) << "slot 161 CalLO1MFCLevel_SetOutputPower";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCLevel_SetCalibData(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr), 9901) << "slot 162 CalLO1MFCLevel_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCLevel_GetCalibData(nullptr, nullptr, nullptr, nullptr), 9901) << "slot 163 CalLO1MFCLevel_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLO1MFCLevel_GetOutputLevel(1.5, nullptr, nullptr), 9901) << "slot 164 CalLO1MFCLevel_GetOutputLevel";
  // No file of this name is needed: the default refuses whatever the path is, so the test leaves
  // nothing behind on disk. The string is passed by value and the body has to cope with that as
  // well.
  EXPECT_EQ(cal.CalibrationBase::CalLO1VcoFreqOverride_ImportCSV(std::string("x.csv")), 9901) << "slot 165 CalLO1VcoFreqOverride_ImportCSV";
  EXPECT_EQ(cal.CalibrationBase::CalLO1VcoFreqOverride_ExportCSV(std::string("x.csv")), 9901) << "slot 166 CalLO1VcoFreqOverride_ExportCSV";
  EXPECT_EQ(cal.CalibrationBase::CalLO1VcoFreqOverride_GetCount(nullptr), 9901) << "slot 167 CalLO1VcoFreqOverride_GetCount";
  // Entry 1 is asked for although the count above was refused. The default does not check the
  // index, it just returns 9901, so an index check is a task for the overriding series.
  EXPECT_EQ(cal.CalibrationBase::CalLO1VcoFreqOverride_GetEntry(static_cast<std::int32_t>(1), nullptr, nullptr, nullptr, nullptr), 9901) << "slot 168 CalLO1VcoFreqOverride_GetEntry";
  EXPECT_EQ(cal.CalibrationBase::MeasureADCHeadroom(), 9901) << "slot 169 MeasureADCHeadroom";
  // From here on the methods carry the same suffix and take plain int instead of the fixed-width
  // type. An override in a derived class has to repeat that type exactly, or it becomes a new
  // method and this default stays in force.
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_Run(nullptr, 1.5, 1.5), 9901) << "slot 170 CalLFPathGainOrlin_Run";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_GetHWSettings(1, 1, nullptr, 1, nullptr), 9901) << "slot 171 CalLFPathGainOrlin_GetHWSettings";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_SetupHw(static_cast<int>(1)), 9901) << "slot 172 CalLFPathGainOrlin_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_GetPoint(static_cast<int>(1), nullptr), 9901) << "slot 173 CalLFPathGainOrlin_GetPoint";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_InitCalibData(static_cast<int>(1), nullptr), 9901) << "slot 174 CalLFPathGainOrlin_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_SetCalibData(static_cast<int>(1), static_cast<int>(1), nullptr), 9901) << "slot 175 CalLFPathGainOrlin_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_GetCalibData(nullptr, nullptr), 9901) << "slot 176 CalLFPathGainOrlin_GetCalibData";
  // The Ex variants sit beside the ordinary set and get calls and refuse on their own. Overriding
  // one of the pair leaves the other at 9901.
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_SetCalibDataEx(nullptr, nullptr), 9901) << "slot 177 CalLFPathGainOrlin_SetCalibDataEx";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_GetCalibDataEx(static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 178 CalLFPathGainOrlin_GetCalibDataEx";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_WriteToDevice(), 9901) << "slot 179 CalLFPathGainOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalLFPathGainOrlin_ReadFromDevice(), 9901) << "slot 180 CalLFPathGainOrlin_ReadFromDevice";
  // Same order as the block before it: hardware setup, point, initialisation, set, get and then
  // the device transfers. The loop over points in a caller should end at the first 9901, since the
  // point getter does not write a point.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_SetupHw(static_cast<int>(1)), 9901) << "slot 181 CalRFSPIFVgaOrlin_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_GetPoint(static_cast<int>(1), nullptr), 9901) << "slot 182 CalRFSPIFVgaOrlin_GetPoint";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_InitCalibData(static_cast<int>(1)), 9901) << "slot 183 CalRFSPIFVgaOrlin_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_SetCalibData(static_cast<int>(1), nullptr), 9901) << "slot 184 CalRFSPIFVgaOrlin_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_GetCalibData(nullptr, nullptr), 9901) << "slot 185 CalRFSPIFVgaOrlin_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_WriteToDevice(), 9901) << "slot 186 CalRFSPIFVgaOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPIFVgaOrlin_ReadFromDevice(), 9901) << "slot 187 CalRFSPIFVgaOrlin_ReadFromDevice";
  // This block has no initialisation step of its own in the list, but two readers: one for a
  // single record and one that fills three results.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_SetupHw(static_cast<int>(1)), 9901) << "slot 188 CalRFSPRFAttenOrlin_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_GetPoint(static_cast<int>(1), nullptr), 9901) << "slot 189 CalRFSPRFAttenOrlin_GetPoint";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_GetCalibData(static_cast<int>(1), nullptr), 9901) << "slot 190 CalRFSPRFAttenOrlin_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_SetCalibData(static_cast<int>(1), static_cast<int>(1), nullptr), 9901) << "slot 191 CalRFSPRFAttenOrlin_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_GetTable(static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 192 CalRFSPRFAttenOrlin_GetTable";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_WriteToDevice(), 9901) << "slot 193 CalRFSPRFAttenOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPRFAttenOrlin_ReadFromDevice(), 9901) << "slot 194 CalRFSPRFAttenOrlin_ReadFromDevice";
  // Set, initialise and read calls for the gain data, again with null data pointers. None of them
  // may look at the data, whatever the count says.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_SetupHw(static_cast<int>(1)), 9901) << "slot 195 CalRFSPGainOrlin_SetupHw";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_SetCalibData(static_cast<int>(1), nullptr), 9901) << "slot 196 CalRFSPGainOrlin_SetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_InitCalibData(static_cast<int>(1), nullptr), 9901) << "slot 197 CalRFSPGainOrlin_InitCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_GetTable(nullptr), 9901) << "slot 198 CalRFSPGainOrlin_GetTable";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_SetCalibDataEx(static_cast<int>(1), static_cast<int>(1), nullptr), 9901) << "slot 199 CalRFSPGainOrlin_SetCalibDataEx";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_GetCalibData(static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 200 CalRFSPGainOrlin_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_WriteToDevice(), 9901) << "slot 201 CalRFSPGainOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainOrlin_ReadFromDevice(), 9901) << "slot 202 CalRFSPGainOrlin_ReadFromDevice";
  // Measuring and normalising are separate steps without arguments, so any shared data between
  // them must live in the series class. The base has none to offer and refuses both.
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormOrlin_Measure(), 9901) << "slot 203 CalRFSPGainNormOrlin_Measure";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormOrlin_Normalize(), 9901) << "slot 204 CalRFSPGainNormOrlin_Normalize";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormOrlin_GetCalibData(static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 205 CalRFSPGainNormOrlin_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormOrlin_WriteToDevice(), 9901) << "slot 206 CalRFSPGainNormOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalRFSPGainNormOrlin_ReadFromDevice(), 9901) << "slot 207 CalRFSPGainNormOrlin_ReadFromDevice";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanRespNormOrlin_Normalize(), 9901) << "slot 208 CalIFChanRespNormOrlin_Normalize";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanRespNormOrlin_GetCalibData(static_cast<int>(1), nullptr, nullptr, nullptr), 9901) << "slot 209 CalIFChanRespNormOrlin_GetCalibData";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanRespNormOrlin_WriteToDevice(), 9901) << "slot 210 CalIFChanRespNormOrlin_WriteToDevice";
  EXPECT_EQ(cal.CalibrationBase::CalIFChanRespNormOrlin_ReadFromDevice(), 9901) << "slot 211 CalIFChanRespNormOrlin_ReadFromDevice";
  // A combined run is refused as one call. The default does not try the single normalisation steps
  // and collect their statuses.
  EXPECT_EQ(cal.CalibrationBase::NormDataOrlin_Run(), 9901) << "slot 212 NormDataOrlin_Run";
  // The last entry closes the list: even the self-test reports 9901 and not a pass, so a missing
  // self-test cannot be taken for a successful one.
  EXPECT_EQ(cal.CalibrationBase::RunCalibrationSelfTest(static_cast<std::int32_t>(1), static_cast<std::int32_t>(1), 1.5, 1.5), 9901) << "slot 213 RunCalibrationSelfTest";
}

// The five constructor arguments must be kept as the same objects, not as copies, because the
// engine acts on the devices its owner uses. The second half repeats some refusals with real
// variables, which the null pointers of the previous test cannot cover.
TEST(DeviceDefaults, CalibrationEngineKeepsItsReferencesAndArguments) {
  Fixture f;
  ProbeCalibration cal(f.manager, f.rf, f.hw, f.usb, f.iq);
  EXPECT_EQ(cal.Manager(), &f.manager);
  EXPECT_EQ(cal.RF(), &f.rf);
  EXPECT_EQ(cal.HW(), &f.hw);
  EXPECT_EQ(cal.USB(), &f.usb);
  EXPECT_EQ(cal.IQ(), &f.iq);
  // A 9901 body touches none of its results.
  float dBm = 7.0f;
  // Different start values, so that swapped or cleared codes would be noticed.
  std::int32_t maxCode = 1, minCode = 2;
  EXPECT_EQ(cal.CalGP_GetAdcPowerAndCodes(&dBm, &maxCode, &minCode), 9901);
  EXPECT_EQ(dBm, 7.0f);
  EXPECT_EQ(maxCode, 1);
  EXPECT_EQ(minCode, 2);
  // Any non-null address will do as a marker; it is compared and never followed. It shows that the
  // body does not even reset the caller's pointer to null.
  double* freqs = reinterpret_cast<double*>(&f);
  EXPECT_EQ(cal.GetCalBandStartFreqs(&freqs), 9901);
  EXPECT_EQ(freqs, reinterpret_cast<double*>(&f));
  // Neither 0 nor 1, so a body that wrote a normal flag value would be caught. The status is 0 in
  // spite of that, which means that success does not tell the caller that the flag was filled.
  std::uint8_t enabled = 5;
  EXPECT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 5);
  // The path strings taken by value are released whatever the series does.
  EXPECT_EQ(cal.CalLO1VcoFreqOverride_ImportCSV(std::string(300, 'p')), 9901);
  EXPECT_EQ(cal.CalLO1VcoFreqOverride_ExportCSV(std::string(300, 'p')), 9901);
}

// The class has no data members, so every setter in this list drops its value and every getter
// gives a fixed answer. The defaults describe a correction that is switched off: length 0, delay 0
// and the enable flags false.
TEST(DeviceDefaults, ChannelCorrectionBodies) {
  ProbeCorrection cc;
  cc.ChannelCorrectionBase::SetSampleRateAndBandwidth(1.5, 1.5);
  // A length and delay of zero let a caller compute buffer sizes without a special case for a
  // series that has no correction filter.
  EXPECT_EQ(cc.ChannelCorrectionBase::GetFilterLength(), 0) << "slot 3 GetFilterLength";
  EXPECT_EQ(cc.ChannelCorrectionBase::GetFilterDelay(), 0) << "slot 4 GetFilterDelay";
  cc.ChannelCorrectionBase::SetIFOffsetFreq(1.5);
  cc.ChannelCorrectionBase::ReservedNoOp(static_cast<int>(1));
  cc.ChannelCorrectionBase::SetPathIndex(static_cast<std::uint8_t>(1));
  cc.ChannelCorrectionBase::SetCenterFreq(1.5);
  cc.ChannelCorrectionBase::SetPreampSetting(static_cast<int>(1));
  // Null must be accepted here and by the HDR counterpart below. A series that overrides the
  // setter has to decide for itself what null means to it.
  cc.ChannelCorrectionBase::SetIFNormCorrection(nullptr);
  // The getter is checked before the setter is called, here and for the flags below, so the test
  // states the default and does not claim anything about reading a value back.
  EXPECT_EQ(cc.ChannelCorrectionBase::GetPhaseCorrectionEnable(), false) << "slot 11 GetPhaseCorrectionEnable";
  cc.ChannelCorrectionBase::SetPhaseCorrectionEnable(true);
  cc.ChannelCorrectionBase::SetMeasurementParams(1.5, 1.5, static_cast<int>(1), static_cast<std::uint8_t>(1), static_cast<int>(1));
  EXPECT_EQ(cc.ChannelCorrectionBase::GetCorrectionEnable(), false) << "slot 14 GetCorrectionEnable";
  cc.ChannelCorrectionBase::SetCorrectionEnable(true);
  EXPECT_EQ(cc.ChannelCorrectionBase::GetFlatnessCorrectionEnable(), false) << "slot 16 GetFlatnessCorrectionEnable";
  cc.ChannelCorrectionBase::SetFlatnessCorrectionEnable(true);
  EXPECT_EQ(cc.ChannelCorrectionBase::GetLevelCorrectionEnable(), false) << "slot 18 GetLevelCorrectionEnable";
  cc.ChannelCorrectionBase::SetLevelCorrectionEnable(true);
  EXPECT_EQ(cc.ChannelCorrectionBase::GetHDRMode(), false) << "slot 20 GetHDRMode";
  cc.ChannelCorrectionBase::SetHDRMode(true);
  EXPECT_EQ(cc.ChannelCorrectionBase::GetHDREnable(), false) << "slot 22 GetHDREnable";
  cc.ChannelCorrectionBase::SetHDREnable(true);
  cc.ChannelCorrectionBase::SetHDRNormCorrection(nullptr);
  cc.ChannelCorrectionBase::SetIFFreqRange(1.5, 1.5);
  // With a range from 1.5 to 1.5 the centre would be 1.5, but the default stays at 0.0 because the
  // range is not kept. A series that uses the IF range has to override both methods.
  EXPECT_EQ(cc.ChannelCorrectionBase::GetIFCenterFreq(), 0.0) << "slot 29 GetIFCenterFreq";
  cc.ChannelCorrectionBase::SetRFFreqRange(1.5, 1.5);
  cc.ChannelCorrectionBase::ReservedNoOp2();
  // Clearing external data is accepted even though none was ever set, so callers may invalidate
  // without asking first.
  cc.ChannelCorrectionBase::InvalidateExternal();
}

// Follows one id through its life: no records at the start, one after the first read, and the same
// one after a write to another index. Records grow on demand, so an id does not have to be
// registered before use.
TEST(DeviceDefaults, DiagnosticsBaseKeepsManagerRfControlAndZeroLimits) {
  Fixture f;
  ProbeDiagnostics diag(f.manager, f.rf);
  EXPECT_EQ(diag.LimitCount(), 0u);
  // Starts at -1 so that the zero must come from the new record and not from the variable.
  double v = -1.0;
  // Index 4 is the last of the five values, so this also shows that the record has its full length
  // from the start.
  diag.EST_GetTestLimit(8, 4, &v);  // a first touch creates five zeros
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(diag.LimitCount(), 1u);
  diag.EST_SetTestLimit(8, 2, 1e6);
  // Reads back index 2 of the same id: the write must reach the stored record and not a temporary
  // copy of it.
  diag.EST_GetTestLimit(8, 2, &v);
  EXPECT_EQ(v, 1e6);
}

// Both bases can be created on their own and are destroyed when the pointers leave the scope. A
// size of one pointer leaves room for the table pointer and nothing else, so data belongs in the
// derived classes.
TEST(DeviceDefaults, NormalisationBasesAreDestructibleThroughTheBase) {
  std::unique_ptr<IFNormCorrectionBase> ifNorm = std::make_unique<IFNormCorrectionBase>();
  std::unique_ptr<HDRNormCorrectionBase> hdrNorm = std::make_unique<HDRNormCorrectionBase>();
  EXPECT_EQ(sizeof(IFNormCorrectionBase), sizeof(void*));
  EXPECT_EQ(sizeof(HDRNormCorrectionBase), sizeof(void*));
}

}  // namespace

namespace {

// Pins sizes and not offsets, so it notices an added or removed member but not two members of
// equal size that changed places. With 8-byte pointers cHW is 24 bytes, RFControlProduct 16 and
// cDefinitions 8 + 24 + 8 = 40. Whoever adds a member to one of these bases has to change the
// matching line on purpose.
TEST(DeviceLayout, BaseObjectsHoldTheirSpecifiedMembers) {
  // cHW: table pointer, DataManagerBase*, ConfigFile*.
  EXPECT_EQ(sizeof(cHW), 3 * sizeof(void*));
  // RFControlProduct: table pointer, RFControlBase*.
  EXPECT_EQ(sizeof(RFControlProduct), 2 * sizeof(void*));
  // DataManagerProduct and ChannelCorrectionBase have no data.
  EXPECT_EQ(sizeof(DataManagerProduct), sizeof(void*));
  EXPECT_EQ(sizeof(ChannelCorrectionBase), sizeof(void*));
  // The filter base is empty as well: enable flag, delay, gain and taps are the business of the
  // derived filter, and the base just offers the interface to clone and query it.
  EXPECT_EQ(sizeof(ChannelCorrectionFilterBase), sizeof(void*));
  // CalibrationBaseConstants: table pointer, DataManagerBase*.
  EXPECT_EQ(sizeof(CalibrationBaseConstants), 2 * sizeof(void*));
  // cDefinitions: after the table pointer the threshold, the two firmware
  // minimums, the trigger clamp and the lock-query mode.
  EXPECT_EQ(sizeof(cDefinitions), sizeof(void*) + 3u * 8u + 2u * 4u);
}

}  // namespace
}  // namespace VYX_API::test
