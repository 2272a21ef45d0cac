/*
 * Reduces the spectra of successive acquisitions to one EMC detector reading, and supplies the
 * bandwidths, times and counts such a measurement is planned with. GetHWAcqParameters fixes the
 * acquisition time and count; Apply is then called with k from 0 to N - 1 while the reading builds
 * up. In monitoring mode setupEMCMonitoringMode first sizes one counter and one stored reading per
 * segment, and the counter decides whether a sweep starts a segment's reading afresh or continues
 * it. The running sums and the quasi-peak state are shared by the segments, so one segment's
 * acquisitions have to end before another's begin.
 */
#include "meascore/EMCDetector.h"

#include <climits>
#include <cmath>
#include <limits>
#include <new>

#include "meascore/CISPRBands.h"
#include "meascore/CISPRDetector.h"
#include "meascore/SpectrumAccumulator.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// Serves both the bandwidth and the time-constant lookups, so that they agree at 150 kHz.
constexpr CISPRBands::Edge150k EMC_150K_EDGE = CISPRBands::Edge150k::InBandA;
// This and the next value are the only difference between the CISPR and the FCC lookups.
constexpr double CISPR_ABOVE_GHZ_RBW_HZ = 952381.0;
constexpr double FCC_ABOVE_GHZ_RBW_HZ = 1000000.0;
constexpr double INF = std::numeric_limits<double>::infinity();

// Rows exclude their lower and include their upper limit unless marked.
constexpr RbwRow EN55012_ROWS[] = {
    {30e6, false, 1e9, true, {167040.0, 10000.0, 500000.0}},
};
constexpr RbwChoice EN55012_OTHERWISE = {1392000.0, 100000.0, 10000000.0};

// The two narrow ranges near 1.6 GHz lie inside the last row and must stay ahead of it for a
// search from the top: 1575 MHz then gets 12528 Hz, while 1587 MHz, between them, gets 167040 Hz.
constexpr RbwRow EN55025_ROWS[] = {
    {-INF, false, 150e3, true, {278.4, 10.0, 1000.0}},
    {150e3, false, 30e6, true, {12528.0, 1000.0, 15000.0}},
    {1567e6, true, 1583e6, true, {12528.0, 1000.0, 15000.0}},
    {1591e6, true, 1613e6, true, {12528.0, 1000.0, 15000.0}},
    {30e6, false, 18e9, true, {167040.0, 10000.0, 500000.0}},
};
constexpr RbwChoice EN55025_OTHERWISE = {1392000.0, 100000.0, 10000000.0};

constexpr RbwChoice ABOVE_GHZ = {1000000.0, 100000.0, 10000000.0};

constexpr RbwRow MILGOV_ROWS[] = {
    {30.0, false, 1e3, true, {10.0, 1.0, 100.0}},
    {1e3, false, 10e3, true, {100.0, 10.0, 1000.0}},
    {10e3, false, 150e3, true, {1000.0, 100.0, 10000.0}},
    {150e3, false, 30e6, true, {10000.0, 1000.0, 10000.0}},
    {30e6, false, 1e9, true, {100000.0, 10000.0, 1000000.0}},
};

// Equals the MILGOV rows but begins at 20 Hz. Its first rows are reused by the next two tables, so
// a change here reaches them as well.
constexpr RbwRow DEFSTAN_ROWS[] = {
    {20.0, false, 1e3, true, {10.0, 1.0, 100.0}},
    {1e3, false, 10e3, true, {100.0, 10.0, 1000.0}},
    {10e3, false, 150e3, true, {1000.0, 100.0, 10000.0}},
    {150e3, false, 30e6, true, {10000.0, 1000.0, 10000.0}},
    {30e6, false, 1e9, true, {100000.0, 10000.0, 1000000.0}},
};

// Splits 30 MHz to 1 GHz at 450 MHz: 100 MHz gets 10 kHz here and 100 kHz in DEFSTAN_ROWS.
constexpr RbwRow DRE01_ROWS[] = {
    DEFSTAN_ROWS[0],
    DEFSTAN_ROWS[1],
    DEFSTAN_ROWS[2],
    DEFSTAN_ROWS[3],
    {30e6, false, 450e6, true, {10000.0, 1000.0, 100000.0}},
    {450e6, false, 1e9, true, {100000.0, 10000.0, 1000000.0}},
};

// Splits 150 kHz to 30 MHz as well, at 1.6 MHz: 10 MHz gets 1 kHz here and 10 kHz in DRE01_ROWS.
constexpr RbwRow DRE03_ROWS[] = {
    DEFSTAN_ROWS[0],
    DEFSTAN_ROWS[1],
    DEFSTAN_ROWS[2],
    {150e3, false, 1.6e6, true, {10000.0, 1000.0, 10000.0}},
    {1.6e6, false, 30e6, true, {1000.0, 100.0, 10000.0}},
    {30e6, false, 450e6, true, {10000.0, 1000.0, 100000.0}},
    {450e6, false, 1e9, true, {100000.0, 10000.0, 1000000.0}},
};

void Write(double& defaultValue, double& minimumValue, double& maximumValue, const RbwChoice& c) {
    defaultValue = c.defaultValue;
    minimumValue = c.minimumValue;
    maximumValue = c.maximumValue;
}

template <int Count>
void Table(double& defaultValue, double& minimumValue, double& maximumValue, const RbwRow (&rows)[Count],
           const RbwChoice& otherwise, double centerFreq) {
    Write(defaultValue, minimumValue, maximumValue, CISPRBands::LookUp(rows, Count, otherwise, centerFreq));
}

[[noreturn]] void Refuse(const char* what, const char* file, long line) {
    throw DSPLException(DSPL_ERR_INVALID_PARAMETER, what, file, line);
}

}  // namespace

// The NaN differs from every bandwidth, so the first setupEMCMonitoringMode takes over its RBW and
// centre whatever they are. MakeWindow reads m_centerFreq and therefore runs in the body, after
// the members are set.
EMCDetector::EMCDetector(double centerFreq, WindowType filterShape)
    : m_monitoredRbw(std::numeric_limits<double>::quiet_NaN()),
      m_timeConstants(CISPRBands::TimeConstants(centerFreq, EMC_150K_EDGE)),
      m_centerFreq(centerFreq) {
    MakeWindow(filterShape);
}

EMCDetector::~EMCDetector() = default;

bool EMCDetector::IsCISPRDetector(DetectorType detector) { return CISPRDetector::IsCISPRDetector(detector); }

void EMCDetector::MakeWindow(WindowType filterShape) {
    // Stays None until a window exists, so a throw below leaves shape and window both unset.
    m_filterShape = None;
    if (filterShape == None) return;
    m_window.reset(WindowFactory::MakeWindow(filterShape));
    if (!m_window) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    m_filterShape = filterShape;
    if (filterShape == CISPR) m_window->Set6dBBWParam(m_centerFreq);
}

void EMCDetector::SetFilterShape(WindowType filterShape) {
    m_window.reset();
    MakeWindow(filterShape);
}

// ---- resolution-bandwidth tables ----------------------------------------------------

void EMCDetector::GetRBWValue(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq,
                              EMCFilterType emcFilterType) {
    // A type without a table leaves the three outputs as the caller passed them, so they need a
    // value beforehand.
    switch (emcFilterType) {
        case EMCFilterType::CISPR:
            GetCISPR6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::CISPR_EN55012:
            GetEN55012_6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::CISPR_EN55025:
            GetEN55025_6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::MilGov:
            GetMILGOV6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::DEFSTAN:
            GetDEFSTAN6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::FCC:
            GetFCC6dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::DefStan_DRE01:
            GetDefStan_DRE016dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        case EMCFilterType::DefStan_DRE03:
            GetDefStan_DRE036dBBW(defaultValue, minimumValue, maximumValue, centerFreq);
            break;
        default:
            break;  // None, NonCISPR: no table
    }
}

void EMCDetector::GetCISPR6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                double centerFreq) {
    Write(defaultValue, minimumValue, maximumValue,
          CISPRBands::CisprBandwidth(centerFreq, EMC_150K_EDGE, CISPR_ABOVE_GHZ_RBW_HZ));
}

void EMCDetector::GetFCC6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq) {
    Write(defaultValue, minimumValue, maximumValue,
          CISPRBands::CisprBandwidth(centerFreq, EMC_150K_EDGE, FCC_ABOVE_GHZ_RBW_HZ));
}

void EMCDetector::GetEN55012_6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                   double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, EN55012_ROWS, EN55012_OTHERWISE, centerFreq);
}

void EMCDetector::GetEN55025_6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                   double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, EN55025_ROWS, EN55025_OTHERWISE, centerFreq);
}

void EMCDetector::GetMILGOV6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                 double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, MILGOV_ROWS, ABOVE_GHZ, centerFreq);
}

void EMCDetector::GetDEFSTAN6dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                  double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, DEFSTAN_ROWS, ABOVE_GHZ, centerFreq);
}

void EMCDetector::GetDefStan_DRE016dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                        double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, DRE01_ROWS, ABOVE_GHZ, centerFreq);
}

void EMCDetector::GetDefStan_DRE036dBBW(double& defaultValue, double& minimumValue, double& maximumValue,
                                        double centerFreq) {
    Table(defaultValue, minimumValue, maximumValue, DRE03_ROWS, ABOVE_GHZ, centerFreq);
}

// ---- planning -------------------------------------------------------------------------

void EMCDetector::SetManualAcqTime(bool on, double acqTimeS) {
    m_manualAcqTime = on;
    m_manualAcqTimeS = acqTimeS;
}

// Sets the time T2 of one acquisition and the number N of them for the dwell time. It also stores
// T2 and the time constants, which a quasi-peak reading needs when it starts, so it has to run
// before Apply for CISPRQPk.
void EMCDetector::GetHWAcqParameters(double& T2, int& N, double rbw, double centerFreq, double dwellTime) {
    double t2;
    if (m_manualAcqTime) {
        t2 = m_manualAcqTimeS;
    } else {
        // Without a window nothing defines the acquisition time.
        if (!m_window) Refuse("no filter shape and no manual acquisition time", __FILE__, __LINE__);
        // A narrower RBW needs a longer acquisition: with a scaling of 2, 1 kHz takes 2 ms and 100
        // Hz takes 20 ms.
        t2 = static_cast<double>(m_window->GetEffectiveRBWScaling()) / rbw;
    }
    int n;
    // A negative dwell time asks for the default reading time of the detector type in m_detType.
    if (dwellTime < 0.0) {
        const bool cisprReading = m_detType == CISPRQPk || m_detType == CISPRAvg || m_detType == CISPR_DBAve;
        n = CISPRBands::AcquisitionCount(cisprReading ? CISPR_READING_TIME_S : OTHER_READING_TIME_S, t2, true);
    } else {
        n = CISPRBands::AcquisitionCount(dwellTime, t2, false);
    }
    m_timeConstants = CISPRBands::TimeConstants(centerFreq, EMC_150K_EDGE);
    m_T2 = T2 = t2;
    m_N = N = n;
}

// ---- monitoring -------------------------------------------------------------------------

void EMCDetector::setupEMCMonitoringMode(double rbw, double centerFreq) {
    if (m_segmentCount < 0) Refuse("invalid segment count", __FILE__, __LINE__);
    try {
        // Counters of another segment count belong to another plan.
        if (!m_hasCounters || static_cast<int>(m_sweepCounters.size()) != m_segmentCount) {
            m_sweepCounters.assign(static_cast<std::size_t>(m_segmentCount), 0);
            SizeMonitoredReadings(m_segmentCount);
            m_hasCounters = true;
        }
        // Other settings make the old readings useless. Zeroing the counters is enough to drop
        // them, because a sweep counted as 1 overwrites what is stored.
        if (!(rbw == m_monitoredRbw && centerFreq == m_centerFreq)) {
            if (IsMonitoring()) m_sweepCounters.assign(m_sweepCounters.size(), 0);
            m_monitoredRbw = rbw;
            m_centerFreq = centerFreq;
        }
        EnsureQPStore();
    } catch (const std::bad_alloc&) {
        // Releases counters and readings together, so no half-sized set stays behind; it only
        // swaps in empty vectors and so needs no memory.
        clearEMCMonitoringMode();
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
}

void EMCDetector::SizeMonitoredReadings(int count) {
    for (Reading* r : {&m_cisprPeak, &m_max, &m_cisprAverage, &m_average, &m_dbAverage, &m_averageDb}) {
        // Swapping with an empty vector gives the memory back; assigning zero elements would keep
        // the capacity.
        if (count == 0)
            std::vector<VecReal32>().swap(r->monitored);
        else
            r->monitored.assign(static_cast<std::size_t>(count), VecReal32());
    }
}

// The quasi-peak states are created the first time CISPRQPk is the detector. From then on they
// follow the segment count, and an unchanged count keeps the saved states.
void EMCDetector::EnsureQPStore() {
    const auto segments = static_cast<std::size_t>(m_segmentCount);
    if (m_qpStoreAllocated && m_qpStore.size() != segments) {
        m_qpStore.assign(segments, QuasiPeak::State());
    } else if (m_detType == CISPRQPk && !m_qpStoreAllocated) {
        m_qpStore.assign(segments, QuasiPeak::State());
        m_qpStoreAllocated = true;
    }
}

void EMCDetector::resetEMCMonitoringMode() {
    if (IsMonitoring() && m_hasCounters) m_sweepCounters.assign(m_sweepCounters.size(), 0);
}

// Monitoring needs a new setupEMCMonitoringMode after this, as CurrentSweep refuses while
// m_hasCounters is false.
void EMCDetector::clearEMCMonitoringMode() {
    std::vector<int>().swap(m_sweepCounters);
    SizeMonitoredReadings(0);
    m_hasCounters = false;
    if (m_detType == CISPRQPk && m_qpStoreAllocated) {
        std::vector<QuasiPeak::State>().swap(m_qpStore);
        m_qpStoreAllocated = false;
    }
}

int EMCDetector::GetSweepCount(int segment) const {
    if (segment < 0 || segment >= static_cast<int>(m_sweepCounters.size())) return 0;
    return m_sweepCounters[static_cast<std::size_t>(segment)];
}

// The check also covers the indexing by m_segmentIndex in Mean and Peak, because Apply calls this
// first and the monitored vectors are sized together with the counters. Outside monitoring the
// count is 0.
int EMCDetector::CurrentSweep() const {
    if (!IsMonitoring()) return 0;
    if (!m_hasCounters || static_cast<int>(m_sweepCounters.size()) != m_segmentCount || m_segmentIndex < 0 ||
        m_segmentIndex >= m_segmentCount)
        Refuse("segment outside the monitoring counters", __FILE__, __LINE__);
    return m_sweepCounters[static_cast<std::size_t>(m_segmentIndex)];
}

// ---- readings ---------------------------------------------------------------------------

void EMCDetector::Apply(VecReal32& out, const VecReal32& in, int cisprDataSetIndex, int N, DetectorType detector) {
    const int k = cisprDataSetIndex;
    if (k < 0) Refuse("invalid acquisition index", __FILE__, __LINE__);
    int sweep = CurrentSweep();
    // A sweep is counted once, at its first acquisition and by one detector, although several may
    // read the same data. A detector applied before that one at k = 0 still sees the old count.
    // Counting stops at INT_MAX instead of overflowing.
    if (IsMonitoring() && k == 0 && static_cast<int>(detector) == m_monitoredDetType && sweep < INT_MAX)
        sweep = ++m_sweepCounters[static_cast<std::size_t>(m_segmentIndex)];
    switch (detector) {
        case Average:
            Mean(m_average, out, in, k, N, sweep);
            break;
        case CISPRAvg:
            Mean(m_cisprAverage, out, in, k, N, sweep);
            break;
        case Max:
            Peak(m_max, out, in, k, sweep);
            break;
        case CISPRPk:
            Peak(m_cisprPeak, out, in, k, sweep);
            break;
        case CISPRQPk:
            QuasiPeakReading(out, in, k, N, sweep);
            break;
        case CISPR_DBAve:
            // Averaging logarithms gives the geometric mean: powers 1 and 100 become 0 and 2, and
            // their mean 1 turns back into 10, while a linear average would be 50.5. The monitored
            // mean stays in logarithms; only out is converted.
            MathUtils::Log10(m_dbScratch, in, MathUtils::Log0CheckOff);
            Mean(m_dbAverage, out, m_dbScratch, k, N, sweep);
            MathUtils::Pow10(out);
            break;
        case AverageDB:
            MathUtils::Ln(m_dbScratch, in, MathUtils::Log0CheckOn);
            Mean(m_averageDb, out, m_dbScratch, k, N, sweep);
            MathUtils::Exp(out);
            break;
        default:
            break;
    }
}

// r.current holds the sweep's sum, not its mean, so out is divided by the k + 1 spectra added so
// far. The acquisitions must come in order from k = 0, which restarts the sum.
void EMCDetector::Mean(Reading& r, VecReal32& out, const VecReal32& in, int k, int N, int sweep) {
    SpectrumAccumulator::Sum(r.current, in, k == 0);
    out = r.current;
    if (k > 0) out /= static_cast<float>(k + 1);
    if (!IsMonitoring()) return;
    // Until the last acquisition, out is this sweep's own running mean; only then does the sweep
    // enter the segment's mean.
    if (k != N - 1) return;
    VecReal32& monitored = r.monitored[static_cast<std::size_t>(m_segmentIndex)];
    if (sweep <= 1 || monitored.GetSize() != r.current.GetSize()) {
        // The first sweep (or one not counted, or the first with spectra of
        // this length): its own mean.
        monitored = r.current;
        monitored /= static_cast<float>(static_cast<double>(N));
    } else {
        // The mean over every acquisition of the segment's sweeps so far.
        monitored *= static_cast<float>(static_cast<double>(sweep - 1) * N);
        monitored += r.current;
        monitored /= static_cast<float>(static_cast<double>(sweep) * N);
    }
    out = monitored;
}

// While monitoring, the hold lives in the segment's slot and out shows it at each acquisition,
// unlike Mean, which waits for the last one.
void EMCDetector::Peak(Reading& r, VecReal32& out, const VecReal32& in, int k, int sweep) {
    if (!IsMonitoring()) {
        SpectrumAccumulator::Peak(r.current, in, k == 0);
        out = r.current;
        return;
    }
    // The hold spans the segment's sweeps; a first sweep (or one not
    // counted), or one whose spectra changed length, starts it afresh.
    VecReal32& held = r.monitored[static_cast<std::size_t>(m_segmentIndex)];
    SpectrumAccumulator::Peak(held, in, k == 0 && (sweep <= 1 || held.GetSize() != in.GetSize()));
    out = held;
}

// One m_quasiPeak works for every segment; the store carries a segment's state from the end of one
// sweep to the start of its next. Without monitoring or a store, each k = 0 starts afresh.
void EMCDetector::QuasiPeakReading(VecReal32& out, const VecReal32& in, int k, int N, int sweep) {
    const auto segment = static_cast<std::size_t>(m_segmentIndex);
    const bool stored = IsMonitoring() && m_qpStoreAllocated && segment < m_qpStore.size();
    if (k == 0) {
        // A later monitored sweep continues the segment's state; a first
        // sweep, or a segment without a saved state of this length, starts
        // afresh.
        if (stored && sweep > 1 && m_qpStore[segment].GetSize() == in.GetSize())
            m_quasiPeak.RestoreState(m_qpStore[segment]);
        else
            m_quasiPeak.Init(m_T2, m_timeConstants, in.GetSize());
    }
    m_quasiPeak.Step(out, in);
    // Saved after Step has taken in the sweep's last spectrum; until then the state lives in
    // m_quasiPeak alone.
    if (stored && k == N - 1) m_quasiPeak.SaveState(m_qpStore[segment]);
}

}  // namespace DSPL
