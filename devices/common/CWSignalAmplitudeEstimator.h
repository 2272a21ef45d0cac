#pragma once
// The amplitude of a CW tone in a block of ADC samples, read from a
// power-of-two spectrum with the flat-top window (linear magnitude), so a
// tone between two bins reads its amplitude to within a few hundredths of a
// dB.  The calibration primitives measure the ADC peak power with it and the
// self tests of both families their tone levels.
//
// The amplitude scale is that of DSPL::Spectrum: a complex exponential of
// amplitude a reads a; a real sinusoid of amplitude a reads a/2 in each of
// its two bins, which Estimate doubles back to a.
//
// The Spectrum object is built at the first estimate and rebuilt only when
// the power-of-two size changes, so repeated estimates on blocks of one
// length allocate nothing after the first.  One thread at a time.
#include <memory>

#include "sigcore/dsp/Spectrum.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class CWSignalAmplitudeEstimator {
 public:
  CWSignalAmplitudeEstimator();
  CWSignalAmplitudeEstimator(const CWSignalAmplitudeEstimator&) = delete;
  CWSignalAmplitudeEstimator& operator=(const CWSignalAmplitudeEstimator&) = delete;
  virtual ~CWSignalAmplitudeEstimator();

  // Real samples: n = the largest power of two not above the sample count,
  // the first n samples' spectrum, of which the non-negative frequencies
  // (n/2 bins from DC) are searched.  startFraction, widthFraction: the
  // searched bins as fractions of those n/2 bins (of half the sample rate):
  // floor(startFraction x n/2) onward, floor(widthFraction x n/2) bins,
  // clipped to the half.  amplitude := 2 x the largest bin searched (peak
  // volts for samples in volts); 0 for no samples or an empty range.
  void Estimate(float& amplitude, const VecReal32& samples, float startFraction, float widthFraction);
  // Complex samples: the same over all n bins of the centred spectrum (the
  // fractions are of the sample rate, from -fs/2), without the doubling.
  void EstimateComplex(float& amplitude, const VecCplx32& samples, float startFraction, float widthFraction);

  // The spectrum of the last estimate (n bins, zero frequency at n/2), and
  // the Spectrum object behind it (null before the first estimate).
  const VecReal32& GetSpectrum() const { return m_spectrum; }
  const Spectrum* GetSpectrumEngine() const { return m_engine.get(); }

 private:
  // The engine for n-point spectra, rebuilt when its size differs.
  Spectrum& Engine(int n);
  // The largest of `bins` elements of the spectrum from `first`, searched as
  // the fractions select; 0 for an empty selection.
  float Peak(int first, int bins, float startFraction, float widthFraction) const;

  VecCplx32 m_complexWork;
  VecReal32 m_realWork;
  VecReal32 m_spectrum;
  std::unique_ptr<Spectrum> m_engine;
};

}  // namespace DSPL
