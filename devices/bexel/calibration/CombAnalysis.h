#pragma once
// The signal processing of the comb measurements of the Bexel/Cazmir
// alignment (cCalibrationBexel::MeasurePrbsComb and MeasureHdrComb, after
// each capture of an internal PRBS source): the real ADC capture, whole
// blocks of one sequence each, is mixed so that the comb line at or above
// the requested centre lands at 0 Hz, averaged coherently over its blocks,
// transformed once (one bin per comb line), and the 2e + 1 lines about that
// line are kept, e = ceil(bandwidth / 2 / spacing), in ascending order.
//
// The mix goes with phase recurrences in double precision (one phasor per
// block start and one per sample of a block), not a transcendental call per
// sample; the blocks are summed through the primitive layer.
//
// Construct, then call a measurement's Apply as often as needed: the object
// keeps its transform set-ups (one per block length) and its work vectors,
// so a repeated measurement of one length allocates nothing.  One thread at
// a time.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/Spline.h"

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

class DEVICE_EXPORT CombAnalysis {
 public:
  // What one capture holds and how it was tuned.
  struct Capture {
    double centreHz = 0.0;           // the requested centre frequency
    double clockHz = 0.0;            // the PRBS clock
    std::int32_t length = 0;         // chips per sequence
    std::int32_t periods = 0;        // sequences (blocks) captured
    std::int32_t samplesPerChip = 1; // ADC samples per chip: a block is length x this
    double bandwidthHz = 0.0;        // the lines kept lie within half of it of the centre line
    double sampleRateHz = 0.0;       // the ADC's
    double tuningOffsetHz = 0.0;     // tuned minus requested centre frequency
    bool lo1HighSide = true;
  };
  // The comb about the centre: line spacing s = clock / length, the centre
  // line c = ceil(centre / s) s (the first at or above the centre), its
  // offset d = c - centre, e, and the block (and transform) length.
  struct Geometry {
    double spacingHz = 0.0;
    double centreLineHz = 0.0;
    double offsetHz = 0.0;
    std::int32_t e = 0;
    std::int32_t blockLength = 0;
  };
  // False for a capture description no measurement can have (no line, no
  // block, more lines kept than the block has bins).
  static bool MakeGeometry(const Capture& capture, Geometry& geometry);

  CombAnalysis();
  ~CombAnalysis();
  CombAnalysis(const CombAnalysis&) = delete;
  CombAnalysis& operator=(const CombAnalysis&) = delete;

  // The PRBS comb (the IF normalisation): the mix turns by -2 pi f / fs a
  // sample with LO1 on the high side, +2 pi f / fs otherwise, f = d + fs / 4
  // - tuning offset (where the centre line lies in the samples).  freqs: the
  // lines' offsets from the requested centre, -e s ... e s, less d with LO1
  // on the high side, plus d otherwise; levels (dB) and phases (rad)
  // relative to the centre line.  302 for a capture shorter than its blocks
  // or a description MakeGeometry refuses, 3004 when the centre line holds
  // nothing (levels relative to it would not be numbers); the outputs are
  // then left as they were.
  ReturnStatus ApplyPrbs(const DSPL::VecReal32& samples, const Capture& capture, DSPL::VecReal64& freqs,
                         DSPL::VecReal32& levels, DSPL::VecReal32& phases);
  // The high-resolution comb (the HDR normalisation): the mix always turns
  // by -2 pi f / fs a sample; freqs -e s ... e s plus d.  Each line's level
  // is the dB of its complex amplitude (full scale 1) summed over the blocks,
  // less the reference level interpolated (cubic spline) at the line; its
  // phase less the reference phase of the same line, then the linear trend
  // removed (unwrapped first); both then smoothed by a 9-point moving
  // average.  The reference: refFreqs (Hz, ascending; the comb's own lines),
  // refLevels (dB) and refPhases (rad), one per frequency.  302 as for the
  // PRBS comb, and when the reference does not hold every kept line.
  ReturnStatus ApplyHdr(const DSPL::VecReal32& samples, const Capture& capture, const DSPL::VecReal64& refFreqs,
                        const DSPL::VecReal64& refLevels, const DSPL::VecReal64& refPhases, DSPL::VecReal64& freqs,
                        DSPL::VecReal64& levels, DSPL::VecReal64& phases);

  // Prepared transform set-ups (one per block length used).
  int GetTransformCount() const { return m_ft.GetCacheEntryCount(); }

 private:
  // The 2e + 1 kept bins of the coherent average's transform into m_lines;
  // cyclesPerSample: the mix's turn per sample (cycles, signed).
  ReturnStatus KeptLines(const DSPL::VecReal32& samples, const Capture& capture, const Geometry& geometry,
                         double cyclesPerSample);

  DSPL::FT m_ft;
  DSPL::Spline m_spline;
  DSPL::VecCplx32 m_block;    // one block, made complex and turned
  DSPL::VecCplx32 m_sum;      // the turned blocks summed
  DSPL::VecCplx64 m_average;  // the sum turned by the phasor within a block
  DSPL::VecCplx64 m_spectrum;
  DSPL::VecCplx64 m_lines;
  DSPL::VecReal64 m_offsets;     // the kept lines' offsets from the requested centre
  DSPL::VecReal64 m_refOffsets;  // the reference's
  DSPL::VecReal64 m_reference;   // the reference levels at the kept lines
  DSPL::VecReal64 m_work;
};

}  // namespace VYXBexel_API
