/*
 * Answers each gain question of the plan from one calibration table, or from a fixed nominal
 * figure when the container or that table is null. Headroom is the exception: the container itself
 * answers it, so only the container is tested. The table pointer is fetched anew in each call and
 * not kept, so the answers follow what the container holds at that moment.
 */
#include "devices/bexel/hw/GainPlanCalibration.h"

#include <cmath>

#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/CalibrationTableInterfaces.h"

namespace VYXBexel_API {

// The nominal answers below are those of the tables themselves when they are
// not valid: the step attenuators attenuate by their setting, the module's
// 10 dB path adds 20 dB with the preamplifier on.

double GainPlanCalibration::InternalAlignmentLevel(bool lf, bool preamp) const {
  DSPL::iRFPathGainNormCalibConstant* table = m_constants ? m_constants->GetRFPathGainNormConstant() : nullptr;
  if (table == nullptr) return lf ? kNominalInternalLevelLFdBm : kNominalInternalLevelRFdBm;
  return table->GetInternalAlignmentAbsoluteLevel_dBm(lf, preamp);
}

double GainPlanCalibration::PathHeadroom(bool lf) const {
  if (m_constants == nullptr) return lf ? kNominalHeadroomLFdB : kNominalHeadroomRFdB;
  return m_constants->GetPathHeadroom(lf);
}

double GainPlanCalibration::IFResponseMargin(std::int32_t path) const {
  DSPL::iIFChanRespCalibConstant* table = m_constants ? m_constants->GetIFChanRespConstant() : nullptr;
  if (table == nullptr) return kNominalIFResponseMarginDb;
  // Starts at 0 so that an unwritten result means no excess; only a missing table gives the 6 dB
  // nominal.
  double diff = 0.0;
  table->GetIFChRespCalDiffMaxToCenter(path, &diff);
  return diff;
}

double GainPlanCalibration::RF1dBPathGain(bool preamp, double attenDb, double hz) const {
  DSPL::iRFPathRF1dBAttenCalibConstant* table = m_constants ? m_constants->GetRFPathRF1dBAttenConstant() : nullptr;
  // The sign of the setting does not matter: 12 and -12 both give -12 dB. Preamplifier and
  // frequency play no part here.
  if (table == nullptr) return -std::fabs(attenDb);
  return table->Gain_dB(preamp, attenDb, hz);
}

double GainPlanCalibration::RF10dBPathGain(bool preamp, bool attenuatorIn, double hz) const {
  DSPL::iRFPathRF10dBAttenCalibConstant* table = m_constants ? m_constants->GetRFPathRF10dBAttenConstant() : nullptr;
  // The two parts add: attenuator in with preamplifier on gives -10 + 20 = 10 dB, attenuator in
  // alone -10 dB.
  if (table == nullptr) return (attenuatorIn ? -10.0 : 0.0) + (preamp ? 20.0 : 0.0);
  return table->Gain_dB(preamp, attenuatorIn, hz);
}

double GainPlanCalibration::LFPathGain(bool preamp, double hz) const {
  DSPL::iLFPathGainCalibConstant* table = m_constants ? m_constants->GetLFPathGainConstant() : nullptr;
  if (table == nullptr) return 0.0;  // -|0 dB|
  return table->RFAttn1_dB(preamp, 0.0f, hz);
}

}  // namespace VYXBexel_API
