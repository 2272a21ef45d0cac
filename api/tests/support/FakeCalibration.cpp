/*
 * Answers calibration calls from public members that a test sets. The temperature limits and the
 * VNA calls share one pattern: a null output or a bad level gives errorParameter, then a scripted
 * failure is returned with the outputs untouched, and the value is written only on noError. The
 * VNA calls count themselves before these checks, so refused calls show in the counters too. With
 * a journal, some calls and the destruction also leave an entry, so a test can check their order.
 */
#include "api/tests/support/FakeCalibration.h"

#include <stdexcept>

namespace VYX_API::test {

// The journal is borrowed and may be null. It must outlive this object, because the destructor
// still writes to it.
FakeCalibration::FakeCalibration(DataManagerBase& manager, RFControlBase& rfControl, cHW& hw,
                                 cUSBControlBase& usbControl, IQConsumerInterface& iqConsumer, FakeJournal* journal)
    : CalibrationBase(manager, rfControl, hw, usbControl, iqConsumer), constants(manager), m_journal(journal) {}

FakeCalibration::~FakeCalibration() {
  if (m_journal) m_journal->Add("delete calibration");
}

void FakeCalibration::LoadNormalizationCache() {
  if (m_journal) m_journal->Add("calibration LoadNormalizationCache");
}

PlaybackCorrectionTable* FakeCalibration::GetPlaybackCorrectionTable() {
  // Raised before the base is asked, so a test can drive its caller down the exception path.
  if (throwOnPlaybackTable) throw std::runtime_error("playback correction table unavailable");
  return CalibrationBase::GetPlaybackCorrectionTable();
}

void FakeCalibration::SetUseSingleCorrection(bool on) {
  singleCorrection = on;
  if (m_journal) m_journal->Add(on ? "calibration SetUseSingleCorrection(1)" : "calibration SetUseSingleCorrection(0)");
}

ReturnStatus FakeCalibration::UpdateCorrectionState(std::uint8_t* state) {
  // Counted before the null check, so a refused call is included.
  ++correctionStateUpdates;
  if (state == nullptr) return errorParameter;
  *state = correctionState;
  return noError;
}

ReturnStatus FakeCalibration::CalRefOsc_GetDAC(std::int32_t* code) {
  if (m_journal) m_journal->Add("calibration CalRefOsc_GetDAC");
  if (code == nullptr) return errorParameter;
  *code = refOscDAC;
  return noError;
}

namespace {

// value through out with status: written only when status is 0; 302 for a null out.
template <class T>
ReturnStatus FakeCalibrationAnswer(T* out, T value, ReturnStatus status) {
  // Null is checked before the status, so it gives errorParameter even when another failure is
  // scripted.
  if (out == nullptr) return errorParameter;
  if (status == noError) *out = value;
  return status;
}

}  // namespace

ReturnStatus FakeCalibration::RunAlignment() {
  // The callback runs before alignmentStatus is read, so it can still change the answer of this
  // very call.
  if (onAlignment) onAlignment();
  return alignmentStatus;
}

ReturnStatus FakeCalibration::GetAlignTempLimitUpper(double* degC) {
  return FakeCalibrationAnswer(degC, alignTempLimitUpper, upperLimitStatus);
}

ReturnStatus FakeCalibration::GetAlignTempLimitLower(double* degC) {
  return FakeCalibrationAnswer(degC, alignTempLimitLower, lowerLimitStatus);
}

ReturnStatus FakeCalibration::GetMinutesForFirstAlignment(std::int32_t* minutes) {
  return FakeCalibrationAnswer(minutes, minutesForFirstAlignment, noError);
}

ReturnStatus FakeCalibration::GetMinutesForOtherAlignment(std::int32_t* minutes) {
  return FakeCalibrationAnswer(minutes, minutesForOtherAlignment, noError);
}

ReturnStatus FakeCalibration::CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int level) {
  ++vnaMeasuredCalls;
  // The range check keeps level a valid index into the two entries of vnaFactory.
  if (measured == nullptr || level < 0 || level > 1) return errorParameter;
  if (vnaMeasuredStatus != noError) return vnaMeasuredStatus;
  *measured = vnaFactory[level].measured;
  return noError;
}

ReturnStatus FakeCalibration::CAL_VNA_OnePort_GetErrorTerms(int level, DSPL::VecReal64* freqs, DSPL::MatReal64* re,
                                                            DSPL::MatReal64* im, DSPL::MatReal64* temperature) {
  ++vnaErrorTermsCalls;
  if (freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr || level < 0 || level > 1)
    return errorParameter;
  if (vnaErrorTermsStatus != noError) return vnaErrorTermsStatus;
  *freqs = vnaFactory[level].freqs;
  *re = vnaFactory[level].re;
  *im = vnaFactory[level].im;
  *temperature = vnaFactory[level].temperature;
  return noError;
}

// kit is untyped but must point to a VNACoaxCalKitInfo, since the whole struct is assigned through
// the cast.
ReturnStatus FakeCalibration::CAL_VNA_OnePort_GetCalibrationInfo(void* kit) {
  ++vnaKitCalls;
  if (kit == nullptr) return errorParameter;
  if (vnaKitStatus != noError) return vnaKitStatus;
  *static_cast<DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo*>(kit) = vnaFactoryKit;
  return noError;
}

// hwConfig must point to a VNAHwConfig, which is overwritten as a whole.
ReturnStatus FakeCalibration::CAL_VNA_OnePort_GetCalInfo(void* hwConfig, int level) {
  ++vnaCalInfoCalls;
  if (hwConfig == nullptr || level < 0 || level > 1) return errorParameter;
  if (vnaCalInfoStatus != noError) return vnaCalInfoStatus;
  *static_cast<VNAHwConfig*>(hwConfig) = vnaFactory[level].hwConfig;
  return noError;
}

}  // namespace VYX_API::test
