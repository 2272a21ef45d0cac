/*
 * Plans the acquisitions of a CISPR reading and combines their spectra into it. GetHWAcqParameters
 * derives the duration T2 and the count N from the resolution bandwidth and keeps both; Apply then
 * takes one spectrum per call, with indices rising from 0 to N - 1. Index 0 starts a new run for
 * the chosen detector. The quasi-peak detector reads the stored T2 at that moment, so the
 * parameters have to be set first.
 */
#include "meascore/CISPRDetector.h"

#include <cmath>
#include <new>

#include "meascore/CISPRBands.h"
#include "meascore/SpectrumAccumulator.h"
#include "sigcore/dsp/CISPR6dBWindow.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

constexpr CISPRBands::Edge150k CISPR_150K_EDGE = CISPRBands::Edge150k::InBandB;
constexpr double ABOVE_GHZ_RBW_HZ = 952381.0;
// Discharge time constants per reading of the detectors without a fixed
// reading time.
constexpr double READING_DISCHARGES = 4.0;

void RequireValidIndex(int cisprDataSetIndex) {
    if (cisprDataSetIndex < 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid acquisition index", __FILE__, __LINE__);
}

// The negated test also refuses NaN. Zero passes: with a positive window scaling it gives an
// infinite duration, a quotient of 0 and so a count of 1.
void RequireValidRbw(double rbw) {
    if (!(rbw >= 0.0)) throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid RBW", __FILE__, __LINE__);
}

}  // namespace

CISPRDetector::CISPRDetector(double centerFreq)
    : m_timeConstants(CISPRBands::TimeConstants(centerFreq, CISPR_150K_EDGE)),
      m_centerFreq(centerFreq),
      m_window(std::make_unique<CISPR6dBWindow>()) {
    m_window->Set6dBBWParam(centerFreq);
}

CISPRDetector::~CISPRDetector() = default;

bool CISPRDetector::IsCISPRDetector(DetectorType detector) {
    return detector == CISPRQPk || detector == CISPRAvg || detector == CISPRPk || detector == CISPR_DBAve;
}

void CISPRDetector::Get6dBBW(double& defaultValue, double& minimumValue, double& maximumValue, double centerFreq,
                             DetectorType detector) {
    // At 1 MHz this gives 9 kHz with a range of 1 to 10 kHz; for the quasi-peak and dB-average
    // detectors the range then shrinks to 9 kHz alone.
    const RbwChoice c = CISPRBands::CisprBandwidth(centerFreq, CISPR_150K_EDGE, ABOVE_GHZ_RBW_HZ);
    defaultValue = c.defaultValue;
    minimumValue = c.minimumValue;
    maximumValue = c.maximumValue;
    // The quasi-peak and dB-average readings are defined at the standard
    // bandwidth only.
    if (detector == CISPRQPk || detector == CISPR_DBAve) minimumValue = maximumValue = defaultValue;
}

void CISPRDetector::GetHWAcqParameters(double& T2, int& N, double centerFreq, double rbw) {
    RequireValidRbw(rbw);
    m_window->Set6dBBWParam(centerFreq);
    // The duration of the transform whose 6-dB bandwidth is rbw.
    const double t2 = static_cast<double>(m_window->GetEffectiveRBWScaling()) / rbw;
    // A peak reading at 1 MHz lasts 4 * 0.16 = 0.64 s; with a T2 of 0.1 s the quotient 6.4 is cut
    // to 6, and the added one makes N 7.
    const double readingTime =
        (m_detType == CISPRQPk || m_detType == CISPRAvg)
            ? QPK_AVG_READING_TIME_S
            : READING_DISCHARGES * CISPRBands::TimeConstants(centerFreq, CISPR_150K_EDGE).discharge;
    const int n = CISPRBands::AcquisitionCount(readingTime, t2, true);
    // Assigned only after AcquisitionCount has returned, so an exception leaves these members and
    // the outputs as they were.
    m_centerFreq = centerFreq;
    m_rbw = rbw;
    m_T2 = T2 = t2;
    m_N = N = n;
}

void CISPRDetector::GetHWAcqParameters(double& T2, int& N, double rbw) { GetHWAcqParameters(T2, N, m_centerFreq, rbw); }

void CISPRDetector::GetHWAcqParameters(int& N, double rbw) {
    double t2 = 0.0;
    GetHWAcqParameters(t2, N, m_centerFreq, rbw);
}

// rbw and centerFreq come in the reverse order of the four-argument overload; both are doubles, so
// the compiler accepts a swap.
void CISPRDetector::GetHWAcqParameters(double& T2, int& N, double rbw, double centerFreq, double totalTime) {
    RequireValidRbw(rbw);
    const double t2 = static_cast<double>(m_window->GetEffectiveRBWScaling()) / rbw;
    const int n = CISPRBands::AcquisitionCount(totalTime, t2, true);
    m_rbw = rbw;
    m_centerFreq = centerFreq;
    m_T2 = T2 = t2;
    m_N = N = n;
}

void CISPRDetector::AllocateQPStateVariableMem() {
    if (m_segmentCount < 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid segment count", __FILE__, __LINE__);
    try {
        m_sweepCounters.assign(static_cast<std::size_t>(m_segmentCount), 0);
        m_qpStore.assign(static_cast<std::size_t>(m_segmentCount), QuasiPeak());
    } catch (const std::bad_alloc&) {
        DeallocateQPStateVariableMem();
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
}

void CISPRDetector::DeallocateQPStateVariableMem() {
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<int>().swap(m_sweepCounters);
    std::vector<QuasiPeak>().swap(m_qpStore);
}

// Until the last index, out is the running sum: with N = 4, indices 0 to 2 give the sum and index
// 3 gives a quarter of it. Apply refuses negative indices, so N = 0 never reaches the division.
void CISPRDetector::AverageOut(VecReal32& out, const VecReal32& sum, int cisprDataSetIndex, int N) {
    out = sum;
    if (cisprDataSetIndex == N - 1) out /= static_cast<float>(N);
}

void CISPRDetector::Apply(VecReal32& out, const VecReal32& in, int cisprDataSetIndex, int N,
                          DetectorType detector) {
    RequireValidIndex(cisprDataSetIndex);
    switch (detector) {
        case CISPRQPk:
            if (cisprDataSetIndex == 0) m_quasiPeak.Init(m_T2, m_timeConstants, in.GetSize());
            m_quasiPeak.Step(out, in);
            break;
        case CISPRAvg:
            SpectrumAccumulator::Sum(m_average, in, cisprDataSetIndex == 0);
            AverageOut(out, m_average, cisprDataSetIndex, N);
            break;
        case CISPRPk:
            SpectrumAccumulator::Peak(m_peak, in, cisprDataSetIndex == 0);
            out = m_peak;
            break;
        case CISPR_DBAve:
            MathUtils::Log10(m_dbScratch, in, MathUtils::Log0CheckOff);
            SpectrumAccumulator::Sum(m_dbAverage, m_dbScratch, cisprDataSetIndex == 0);
            AverageOut(out, m_dbAverage, cisprDataSetIndex, N);
            // Comes after AverageOut because the mean is taken over the logarithms.
            MathUtils::Pow10(out);
            break;
        default:
            // Other detector types leave out unchanged.
            break;
    }
}

}  // namespace DSPL
