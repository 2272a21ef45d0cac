#pragma once
// The detector of an EMI receiver after CISPR 16: turns the spectra of
// successive acquisitions of one frequency segment into a quasi-peak,
// linear average, dB (logarithmic) average or peak reading, and answers the
// planning questions of such a receiver: the resolution bandwidth that
// belongs to a frequency (Get6dBBW) and how long one acquisition lasts and
// how many a reading needs (GetHWAcqParameters).
//
// Callers: the stepped spectrum (a set-up with the CISPR window outside EMC
// mode builds one per full set-up, through the StepCisprDetector seam) and
// the managed binding (bandwidth and acquisition-count queries).
//
// Life cycle: construct with the centre frequency (it fixes the band time
// constants and the window's 6-dB bandwidth constant); SetDetector and
// GetHWAcqParameters plan; the owner sets the segment count and calls
// AllocateQPStateVariableMem; then Apply runs once per acquisition 0 .. N-1
// of a segment, the last output being the segment's reading.  Accumulators
// and quasi-peak state restart at acquisition 0.
//
// Units: Hz, seconds; spectra are one linear value per point.
//
// The detector type that GetHWAcqParameters plans for belongs to the object
// (SetDetector), so detectors on different threads do not disturb each
// other.  One thread per object.
#include <memory>
#include <vector>

#include "meascore/MeasCoreExport.h"
#include "meascore/QuasiPeak.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT CISPRDetector {
public:
    static constexpr double DEFAULT_CENTER_FREQ_HZ = 1000000000.0;
    // Reading time of the quasi-peak and average detectors (s); the others
    // read over 4 discharge time constants of the band.
    static constexpr double QPK_AVG_READING_TIME_S = 1.95;

    explicit CISPRDetector(double centerFreq = DEFAULT_CENTER_FREQ_HZ);
    // The detector owns its window, counters and store.
    CISPRDetector(const CISPRDetector&) = delete;
    CISPRDetector& operator=(const CISPRDetector&) = delete;
    virtual ~CISPRDetector();

    // True for CISPRQPk, CISPRAvg, CISPRPk and CISPR_DBAve.
    static bool IsCISPRDetector(DetectorType detector);
    // The detector GetHWAcqParameters plans for (Average after construction).
    void SetDetector(DetectorType detector) { m_detType = detector; }
    DetectorType GetDetector() const { return m_detType; }

    // The standard 6-dB bandwidth at centerFreq (Hz) and the range a
    // resolution bandwidth may be chosen from: 200 Hz (10 Hz to 1 kHz) below
    // 150 kHz, 9 kHz (1 to 10 kHz) to 30 MHz, 120 kHz (10 to 500 kHz) to
    // 1 GHz, 952,381 Hz (100 kHz to 10 MHz) above.  For CISPRQPk and
    // CISPR_DBAve the range is the default alone.
    static void Get6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq,
                         DetectorType detector);

    // The acquisition plan for a resolution bandwidth rbw (Hz) at centerFreq:
    // T2 (s) = the window's 6-dB bandwidth constant (bins) for the band of
    // centerFreq / rbw; N = truncation of the reading time / T2, plus 1.
    // Stores centerFreq, rbw, T2 and N.  A zero rbw gives an infinite T2 and
    // N = 1; a negative or NaN rbw, or an N beyond the int range, raises
    // DSPLException 10002.
    void GetHWAcqParameters(double& T2, int& N, double centerFreq, double rbw);
    // The same at the stored centre frequency (the second form drops T2).
    void GetHWAcqParameters(double& T2, int& N, double rbw);
    void GetHWAcqParameters(int& N, double rbw);
    // A plan over a given reading time totalTime (s): T2 = the window's
    // current constant / rbw (the band is not chosen again), N = truncation
    // of totalTime / T2, plus 1.  Stores rbw, centerFreq, T2 and N.
    void GetHWAcqParameters(double& T2, int& N, double rbw, double centerFreq, double totalTime);

    // Set by the owner: the segments of its sweep (before
    // AllocateQPStateVariableMem) and the segment the next Apply belongs to.
    void SetSegmentCount(int count) { m_segmentCount = count; }
    int GetSegmentCount() const { return m_segmentCount; }
    void SetSegmentIndex(int index) { m_segmentIndex = index; }
    int GetSegmentIndex() const { return m_segmentIndex; }
    // Allocates the per-segment sweep counters (zeroed) and the per-segment
    // quasi-peak store for the segment count (a negative count raises
    // DSPLException 10002); Deallocate frees them.
    void AllocateQPStateVariableMem();
    void DeallocateQPStateVariableMem();
    // Segments the counters and the store are allocated for (0: none).
    int GetAllocatedSegmentCount() const { return static_cast<int>(m_sweepCounters.size()); }

    // Acquisition cisprDataSetIndex (0 .. N-1) of the current segment: in
    // holds one power value per spectrum point; out is the reading so far.
    //   CISPRQPk: the running maximum of the quasi-peak meter output;
    //   CISPRAvg: running sums, divided by N at the last acquisition;
    //   CISPRPk: the running element-wise maximum;
    //   CISPR_DBAve: 10 to the running sum of base-10 logarithms (no zero
    //     guard), the sum divided by N at the last acquisition (a geometric
    //     mean);
    //   other detectors: out is not changed.
    // A later acquisition whose length differs from acquisition 0's, or a
    // negative index, raises DSPLException 10002.
    void Apply(VecReal32& out, const VecReal32& in, int cisprDataSetIndex, int N, DetectorType detector);

    // ---- the plan and the model (for inspection) ------------------------------
    double GetCenterFreq() const { return m_centerFreq; }
    double GetRBW() const { return m_rbw; }
    double GetAcqTime() const { return m_T2; }
    int GetAcqCount() const { return m_N; }
    const QuasiPeakTimeConstants& GetTimeConstants() const { return m_timeConstants; }
    const QuasiPeak& GetQuasiPeak() const { return m_quasiPeak; }

private:
    // out = sum, divided by N at the last acquisition.
    static void AverageOut(VecReal32& out, const VecReal32& sum, int cisprDataSetIndex, int N);

    int m_segmentCount = 0;
    int m_segmentIndex = 0;
    QuasiPeakTimeConstants m_timeConstants;
    double m_centerFreq;
    double m_rbw = 0.0;
    double m_T2 = 0.0;
    int m_N = 0;
    DetectorType m_detType = Average;
    std::vector<int> m_sweepCounters;
    VecReal32 m_peak;
    VecReal32 m_average;
    VecReal32 m_dbAverage;
    VecReal32 m_dbScratch;
    std::unique_ptr<Window> m_window;
    QuasiPeak m_quasiPeak;
    // Per segment: the coefficients and the state of the quasi-peak model.
    std::vector<QuasiPeak> m_qpStore;
};

}  // namespace DSPL
