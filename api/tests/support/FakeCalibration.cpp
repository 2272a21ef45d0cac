#include "api/tests/support/FakeCalibration.h"

#include <stdexcept>

namespace VYX_API::test {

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
  if (throwOnPlaybackTable) throw std::runtime_error("playback correction table unavailable");
  return CalibrationBase::GetPlaybackCorrectionTable();
}

void FakeCalibration::SetUseSingleCorrection(bool on) {
  singleCorrection = on;
  if (m_journal) m_journal->Add(on ? "calibration SetUseSingleCorrection(1)" : "calibration SetUseSingleCorrection(0)");
}

ReturnStatus FakeCalibration::UpdateCorrectionState(std::uint8_t* state) {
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
  if (out == nullptr) return errorParameter;
  if (status == noError) *out = value;
  return status;
}

}  // namespace

ReturnStatus FakeCalibration::RunAlignment() {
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

}  // namespace VYX_API::test
