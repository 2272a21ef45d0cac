#pragma once
// The drift of the Orlin IF channel since its factory calibration, for one
// first IF (the calibration engine owns one object per first IF).  At the
// factory the IF response was measured with the internal normalisation
// source (the reference); every alignment measures it again with the same
// set-up.  The difference of the two, relative to its middle point, is the
// drift that the IF-path channel corrections add to the stored IF channel
// response; the channel corrections only point to this object.
//
// Frequencies in Hz, levels in dB.  The measurement must lie on the grid of
// the reference (the same number of points).
#include <cstdint>

#include "devices/common/DeviceExport.h"
#include "devices/common/IFNormCorrectionBase.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API {

class DEVICE_EXPORT IFNormCorrection : public VYX_API::IFNormCorrectionBase {
 public:
  IFNormCorrection();
  ~IFNormCorrection() override;

  // The factory reference: freqs (absolute, Hz) and refMagsDb of one length,
  // the centre frequency they were measured at, its recorded offset and the
  // LO1 side.  The frequencies are kept relative to centerFreq.  An empty
  // freqs leaves the object without a reference; a drift computed before
  // stays until the next Normalize.  302 (nothing changed) when the levels
  // and frequencies differ in length, else 0.
  int SetReference(const DSPL::VecReal64& freqs, const DSPL::VecReal64& refMagsDb, double centerFreq,
                   double centerFreqOffset, bool loHighSide);
  // A new measurement on the reference's grid (only measMagsDb and the
  // length of freqs are used).  It is stored; with a reference, the drift
  // becomes measMagsDb - reference, less its value at the middle point.  A
  // measurement whose length differs from the reference's is refused with a
  // log line (302, the measurement and the drift as they were).  0 otherwise.
  int Normalize(const DSPL::VecReal64& freqs, const DSPL::VecReal64& measMagsDb, double centerFreq,
                double centerFreqOffset, bool loHighSide);
  // False (nothing written) until a drift is known.  Otherwise the grid
  // (relative to the reference's centre), the drift (reversed when loHighSide
  // is not the reference's side: the other LO1 side mirrors the IF), the
  // reference's centre frequency and offset; true.
  bool GetNormalization(DSPL::VecReal64& outFreqs, DSPL::VecReal64& outDelta, double& outCenterFreq,
                        double& outCenterFreqOffset, bool loHighSide) const;
  bool HasDelta() const { return m_hasDelta != 0; }
  bool HasReference() const { return m_hasReference != 0; }
  const DSPL::VecReal64& GetMeasurement() const { return m_measMagsDb; }

 private:
  std::uint8_t m_hasReference = 0;
  std::uint8_t m_hasDelta = 0;
  std::uint8_t m_refLOHighSide = 0;
  DSPL::VecReal64 m_freqs;  // relative to m_centerFreq
  DSPL::VecReal64 m_refMagsDb;
  double m_centerFreqOffset = 0.0;
  double m_centerFreq = 0.0;
  DSPL::VecReal64 m_measMagsDb;
  DSPL::VecReal64 m_delta;
  DSPL::VecReal64 m_deltaReversed;
};

}  // namespace VYXOrlin_API
