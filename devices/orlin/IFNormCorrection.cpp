/*
 * Turns a level measurement into a drift in dB against a stored reference curve, zero at the
 * middle point, and keeps it in both frequency directions. SetReference has to precede Normalize
 * for a drift to be formed. GetNormalization then hands it out with the reference's grid and
 * centre, and ChannelCorrection adds it to the IF response.
 */
#include "devices/orlin/IFNormCorrection.h"

#include "api/manager/ReturnStatus.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecUtils.h"

namespace VYXOrlin_API {

IFNormCorrection::IFNormCorrection() = default;

IFNormCorrection::~IFNormCorrection() = default;

int IFNormCorrection::SetReference(const DSPL::VecReal64& freqs, const DSPL::VecReal64& refMagsDb, double centerFreq,
                                   double centerFreqOffset, bool loHighSide) {
  // An empty grid withdraws the reference and counts as success; Normalize then just stores its
  // measurement.
  if (freqs.GetSize() == 0) {
    m_hasReference = 0;
    return 0;
  }
  // The drift is taken point by point against these levels.
  if (refMagsDb.GetSize() != freqs.GetSize()) {
    if (VYX_API::GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR)) {
      VYX_API::GLOGGER().logMessage(VYX_API::LOG_ERROR,
                                    "ERROR: IFNormCorrection::SetReference: %d frequencies but %d levels, reference "
                                    "not taken",
                                    freqs.GetSize(), refMagsDb.GetSize());
    }
    // Rejected before any member is written, so the former reference stays in force.
    return VYX_API::errorParameter;
  }
  m_refMagsDb = refMagsDb;
  m_centerFreq = centerFreq;
  m_centerFreqOffset = centerFreqOffset;
  m_refLOHighSide = loHighSide ? 1 : 0;
  m_freqs = freqs;
  // Kept relative to the centre: with a centre of 100 MHz, a point at 101 MHz is stored as 1 MHz.
  m_freqs -= centerFreq;
  m_hasReference = 1;
  return 0;
}

int IFNormCorrection::Normalize(const DSPL::VecReal64& freqs, const DSPL::VecReal64& measMagsDb,
                                double /*centerFreq*/, double /*centerFreqOffset*/, bool /*loHighSide*/) {
  const int n = m_refMagsDb.GetSize();
  if (m_hasReference != 0 && (measMagsDb.GetSize() != n || freqs.GetSize() != n)) {
    if (VYX_API::GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR)) {
      VYX_API::GLOGGER().logMessage(VYX_API::LOG_ERROR,
                                    "ERROR: IFNormCorrection::Normalize: measurement of %d points (%d frequencies) "
                                    "against a reference of %d, drift kept",
                                    measMagsDb.GetSize(), freqs.GetSize(), n);
    }
    return VYX_API::errorParameter;
  }
  m_measMagsDb = measMagsDb;
  if (m_hasReference == 0) return 0;
  DSPL::VecReal64 delta(m_measMagsDb);
  delta -= m_refMagsDb;
  // Removes the common level change and leaves the shape: differences of 0, -1, -3 dB become 1, 0,
  // -2, and -2, 0, 1 when reversed. The index is valid because a reference has at least one point.
  delta -= delta[freqs.GetSize() / 2];
  m_delta = delta;
  m_deltaReversed = delta;
  DSPL::VecUtils::Flip(m_deltaReversed);
  m_hasDelta = 1;
  return 0;
}

bool IFNormCorrection::GetNormalization(DSPL::VecReal64& outFreqs, DSPL::VecReal64& outDelta, double& outCenterFreq,
                                        double& outCenterFreqOffset, bool loHighSide) const {
  // The outputs are left untouched when there is no drift.
  if (m_hasDelta == 0) return false;
  outFreqs = m_freqs;
  // The IF is mirrored on the other LO side, so the drift is reversed when the requested side
  // differs from the reference's; the frequencies are the same for both.
  outDelta = (loHighSide ? 1 : 0) == m_refLOHighSide ? m_delta : m_deltaReversed;
  outCenterFreq = m_centerFreq;
  outCenterFreqOffset = m_centerFreqOffset;
  return true;
}

}  // namespace VYXOrlin_API
