#pragma once
// Distance-to-fault processing of the VNA engine: turns the corrected
// reflection coefficients of one sweep over its frequencies into the
// reflection magnitude over distance along the cable.  The coefficients are
// windowed, taken to the distance domain with an N-point inverse DFT (a
// chirp-z transform), compensated for the cable loss that grows with distance
// and with the square root of frequency (DTFLossCompensator), and each strong
// bin is raised towards the peak it samples, found on a five times finer
// transform: by the largest ratio of a neighbouring fine bin to the bin that
// stays below the window's worst scalloping loss (rectangle 3.92 dB, Hann
// 1.42 dB, Hamming 1.78 dB, Blackman-Harris 0.83 dB).  Magnitudes are
// clipped to 1.
//
// The VNA engine calls Setup when it prepares a measurement and Compute
// after each sweep, on its measurement worker; one thread at a time.
//
// A list of one point has no distance scale: it gives distance 0 and the
// point's own magnitude, with no compensation or refinement.  A window
// selector outside 0 to 3 weights the points as the rectangle does (1/N
// each), with no refinement gain.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "api/swept/DTFLossCompensator.h"
#include "sigcore/dsp/ChirpZ.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API {

class DEVICE_EXPORT DTFProcessor {
 public:
  // Refinement limits per window selector, dB.
  static constexpr double kScallopingLimitDb[4] = {3.92, 1.42, 1.78, 0.83};
  // Refinement runs when the largest magnitude reaches this level (dB) and
  // raises the bins within kPeakRangeDb of it.
  static constexpr double kPeakFloorDb = -30.0;
  static constexpr double kPeakRangeDb = -13.0;
  // Points of the fine transform per distance bin.
  static constexpr int kFineFactor = 5;

  DTFProcessor();

  // Vp: velocity factor of the cable; clPer100MeterAt1GHz: cable loss, dB
  // per 100 m at 1 GHz; winType: window selector (0 rectangle, 1 Hann, 2
  // Hamming, 3 Blackman-Harris); freqs: the sweep's frequencies, Hz
  // (ascending, evenly spaced).  Makes the window for freqs' length and the
  // distance scale: the maximum distance Vp c / (2 df) and its step per bin.
  void Setup(double Vp, double clPer100MeterAt1GHz, std::int32_t winType, const DSPL::VecReal64& freqs);
  // The window of n coefficients for the selector (the rectangle's 1/n for
  // a selector outside the map); the window length becomes n.
  void MakeWindow(int n);
  // freqs: the sweep's frequencies (Hz); rc: their reflection coefficients
  // (as many); distances and magnitudes receive one value per point (m, and
  // linear magnitude).  0; 302 when freqs and rc differ in length.
  ReturnStatus Compute(const DSPL::VecReal64& freqs, const DSPL::VecCplx64& rc, DSPL::VecReal64& distances,
                       DSPL::VecReal64& magnitudes);

  // The refinement limit of a selector as a magnitude ratio (1 outside 0 to 3).
  static double ScallopingLimit(std::int32_t winType);

  double GetVp() const { return m_vp; }
  double GetCableLoss() const { return m_clPer100MeterAt1GHz; }
  std::int32_t GetWinType() const { return m_winType; }
  double GetWindowLength() const { return m_windowLength; }
  const DSPL::VecReal64& GetWindow() const { return m_window; }
  double GetMinDistance() const { return m_minDistance; }
  double GetMaxDistance() const { return m_maxDistance; }
  double GetDistanceStep() const { return m_distanceStep; }

 private:
  // rc weighted by the window, conjugated (the chirp-z runs forward on the
  // conjugate to give the inverse transform).
  void WeightConjugate(const DSPL::VecCplx64& rc);
  // The peak refinement of magnitudes (n bins) against the fine transform.
  void Refine(DSPL::VecReal64& magnitudes, int n);

  double m_vp = 1.0;
  double m_clPer100MeterAt1GHz = 0.0;
  std::int32_t m_winType = 0;
  DSPL::ChirpZ m_chirpZ;
  double m_windowLength = 1.0;
  DSPL::VecReal64 m_window;
  double m_minDistance = 0.0;
  double m_maxDistance = 0.0;
  double m_distanceStep = 0.0;

  DTFLossCompensator m_compensator;
  // Work memory kept between sweeps: the weighted conjugate input, the
  // transform, its raw magnitudes, the fine transform and its magnitudes.
  DSPL::VecCplx64 m_input;
  DSPL::VecCplx64 m_transform;
  DSPL::VecReal64 m_raw;
  DSPL::VecCplx64 m_fineTransform;
  DSPL::VecReal64 m_fine;
};

}  // namespace VYX_API
