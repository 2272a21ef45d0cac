#pragma once
// The detector stage of the stepped spectrum in EMC mode: the CISPR
// receiver detector (quasi-peak, averages, peak) widened by the resolution
// bandwidth tables of eight EMC standards (GetRBWValue), a free choice of
// the filter window (SetFilterShape), acquisition planning from a dwell
// time, and a monitoring mode in which readings carry over from sweep to
// sweep, per segment, until the owner resets them.
//
// Callers: the stepped spectrum (through the StepEmcDetector seam; it makes
// one detector at its first EMC set-up and plans it at every later one) and
// the managed binding (tables and acquisition planning).
//
// Life cycle: construct with a centre frequency and a filter shape;
// SetDetector, the manual acquisition time and GetHWAcqParameters plan; the
// owner copies in the monitored detector, the segment count and the
// monitoring switch and calls setupEMCMonitoringMode (switch on) or
// clearEMCMonitoringMode (off); then Apply runs per acquisition 0 .. N-1 of
// each segment (the owner sets the segment index first), sweep after sweep;
// resetEMCMonitoringMode makes the next sweep a first one again.
//
// Monitoring: a segment's sweep counter advances at acquisition 0 of the
// monitored detector.  In the first sweep (counter 1) readings start afresh;
// later sweeps average with (averages), hold the maximum over (peaks) or
// continue the quasi-peak state of (quasi-peak) the earlier sweeps of the
// same segment: every reading is kept per segment, so the segments of a
// sweep do not mix.
//
// Units: Hz, seconds; spectra are one linear value per point.
//
// The detector type belongs to the object (SetDetector), so detectors on
// different threads do not disturb each other.  One thread per object.
#include <memory>
#include <vector>

#include "meascore/MeasCoreExport.h"
#include "meascore/QuasiPeak.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

// The EMC standards whose resolution-bandwidth tables GetRBWValue knows.
// Scoped, because its names meet the window types' (None, CISPR).
enum class EMCFilterType : int {
    None = 0,
    CISPR = 1,
    CISPR_EN55012 = 2,
    CISPR_EN55025 = 3,
    NonCISPR = 4,
    MilGov = 5,
    DEFSTAN = 6,
    FCC = 7,
    DefStan_DRE01 = 8,
    DefStan_DRE03 = 9,
};

class MEASCORE_EXPORT EMCDetector {
public:
    static constexpr double DEFAULT_CENTER_FREQ_HZ = 1000000000.0;
    // Automatic reading times (s): quasi-peak and the CISPR averages, and the
    // other detectors.
    static constexpr double CISPR_READING_TIME_S = 2.0;
    static constexpr double OTHER_READING_TIME_S = 0.01;

    // filterShape: the window whose 6-dB bandwidth constant sets the
    // acquisition time; None for no window (a manual acquisition time is then
    // needed).  A shape the window factory does not make (9 to 14, values
    // outside the enumeration) raises DSPLException 11001.
    explicit EMCDetector(double centerFreq = DEFAULT_CENTER_FREQ_HZ, WindowType filterShape = None);
    // The detector owns its window, counters and store.
    EMCDetector(const EMCDetector&) = delete;
    EMCDetector& operator=(const EMCDetector&) = delete;
    virtual ~EMCDetector();

    // True for CISPRQPk, CISPRAvg, CISPRPk and CISPR_DBAve.
    static bool IsCISPRDetector(DetectorType detector);
    // The detector that planning and the monitoring set-up are for (Average
    // after construction).
    void SetDetector(DetectorType detector) { m_detType = detector; }
    DetectorType GetDetector() const { return m_detType; }

    // Replaces the window (the CISPR shape told the stored centre frequency).
    // A shape without a window raises 11001 and leaves the detector with
    // none.
    void SetFilterShape(WindowType filterShape);
    WindowType GetFilterShape() const { return m_filterShape; }

    // ---- resolution-bandwidth tables (Hz) ---------------------------------------
    // The standard's table; None, NonCISPR and unknown values leave the
    // outputs as they are.
    static void GetRBWValue(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq,
                            EMCFilterType emcFilterType);
    static void GetCISPR6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq);
    static void GetEN55012_6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                 double centerFreq);
    static void GetEN55025_6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                 double centerFreq);
    static void GetMILGOV6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq);
    static void GetDEFSTAN6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq);
    static void GetFCC6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq);
    static void GetDefStan_DRE016dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                      double centerFreq);
    static void GetDefStan_DRE036dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                      double centerFreq);

    // ---- planning -------------------------------------------------------------------
    // A fixed acquisition time (s) in place of the window's constant / rbw
    // (the owner's video bandwidth fixes it); off after construction.
    void SetManualAcqTime(bool on, double acqTimeS);
    // The acquisition plan: T2 (s) = the manual acquisition time, else the
    // window's 6-dB bandwidth constant (bins) / rbw (Hz); the band time
    // constants of centerFreq; N = truncation of the reading time / T2 plus
    // 1 for a negative (automatic) dwellTime, else truncation of
    // dwellTime / T2 (0 when the dwell is shorter than one acquisition).
    // Stores T2 and N.  Without a window and without a manual time, and for
    // an N that is not a number or beyond the int range, DSPLException 10002.
    void GetHWAcqParameters(double& T2, int& N, double rbw, double centerFreq, double dwellTime);

    // ---- the owner's settings ------------------------------------------------------
    void SetSegmentCount(int count) { m_segmentCount = count; }
    int GetSegmentCount() const { return m_segmentCount; }
    void SetSegmentIndex(int index) { m_segmentIndex = index; }
    int GetSegmentIndex() const { return m_segmentIndex; }
    void SetMonitoring(bool on) { m_monitoring = on ? 1 : 0; }
    bool IsMonitoring() const { return m_monitoring != 0; }
    // The detector whose acquisition-0 calls advance the sweep counters.
    void SetMonitoredDetector(DetectorType detector) { m_monitoredDetType = detector; }
    DetectorType GetMonitoredDetector() const { return static_cast<DetectorType>(m_monitoredDetType); }

    // ---- monitoring ---------------------------------------------------------------------
    // Allocates the sweep counters for the segment count (again when that
    // count changed), zeroes them when rbw or centerFreq differ from the last
    // set-up's, and, when the planned detector is CISPRQPk, makes sure the
    // per-segment quasi-peak store exists.  A negative segment count raises
    // 10002.
    void setupEMCMonitoringMode(double rbw, double centerFreq);
    // With monitoring on, every sweep counter back to 0.
    void resetEMCMonitoringMode();
    // Frees the sweep counters, and the quasi-peak store when the planned
    // detector is CISPRQPk.
    void clearEMCMonitoringMode();
    // The sweep counter of a segment (0 without counters or out of range).
    int GetSweepCount(int segment) const;
    bool HasQPStore() const { return m_qpStoreAllocated; }

    // Acquisition cisprDataSetIndex (0 .. N-1) of the current segment with
    // `detector`; out is the reading so far:
    //   Average, CISPRAvg: the mean of the acquisitions so far;
    //   Max, CISPRPk: their element-wise maximum;
    //   CISPRQPk: the quasi-peak reading;
    //   CISPR_DBAve, AverageDB: 10 (e) to the mean base-10 (natural, zero
    //     guarded) logarithm;
    //   others: out is not changed.
    // With monitoring, the last acquisition's reading spans the sweeps (see
    // the header).  In monitoring mode the segment index must lie within
    // counters allocated for the current segment count; that, a negative
    // index and a spectrum whose length differs from the reading's raise
    // DSPLException 10002.
    void Apply(VecReal32& out, const VecReal32& in, int cisprDataSetIndex, int N, DetectorType detector);

    // ---- the plan (for inspection) --------------------------------------------------
    double GetCenterFreq() const { return m_centerFreq; }
    double GetAcqTime() const { return m_T2; }
    int GetAcqCount() const { return m_N; }
    const QuasiPeakTimeConstants& GetTimeConstants() const { return m_timeConstants; }
    const QuasiPeak& GetQuasiPeak() const { return m_quasiPeak; }

private:
    // One detector's accumulator of the current reading and, in monitoring
    // mode, its reading across sweeps per segment (allocated with the sweep
    // counters).
    struct Reading {
        VecReal32 current;
        std::vector<VecReal32> monitored;
    };

    void MakeWindow(WindowType filterShape);
    // The sweep counter of the current segment (monitoring: checked).
    int CurrentSweep() const;
    void EnsureQPStore();
    // The mean readings of Average and CISPRAvg, and the logarithmic ones
    // of CISPR_DBAve and AverageDB before exponentiation.
    void Mean(Reading& r, VecReal32& out, const VecReal32& in, int k, int N, int sweep);
    void Peak(Reading& r, VecReal32& out, const VecReal32& in, int k, int sweep);
    // Every reading's per-segment monitoring vectors, count of them each
    // (0 frees them).
    void SizeMonitoredReadings(int count);
    void QuasiPeakReading(VecReal32& out, const VecReal32& in, int k, int N, int sweep);

    int m_segmentCount = 0;
    int m_segmentIndex = 0;
    int m_monitoring = 0;
    int m_monitoredDetType = Average;
    double m_monitoredRbw;  // NaN until the first monitoring set-up
    bool m_manualAcqTime = false;
    double m_manualAcqTimeS = 0.0;
    QuasiPeakTimeConstants m_timeConstants;
    double m_centerFreq;
    DetectorType m_detType = Average;
    std::vector<int> m_sweepCounters;
    bool m_hasCounters = false;
    double m_T2 = 0.0;
    int m_N = 0;
    Reading m_cisprPeak;
    Reading m_max;
    Reading m_cisprAverage;
    Reading m_average;
    Reading m_dbAverage;  // base-10 logarithms
    Reading m_averageDb;  // natural logarithms
    VecReal32 m_dbScratch;
    WindowType m_filterShape = None;
    std::unique_ptr<Window> m_window;
    QuasiPeak m_quasiPeak;
    bool m_qpStoreAllocated = false;
    // Per segment: the quasi-peak state at the end of its last sweep.
    std::vector<QuasiPeak::State> m_qpStore;
};

}  // namespace DSPL
