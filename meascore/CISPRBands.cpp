/*
 * Maps a frequency to quasi-peak time constants and a bandwidth choice, and turns a reading time
 * into a number of acquisitions. The functions keep no state. CisprBandwidth builds its rows for
 * the chosen 150 kHz edge and leaves the search to LookUp.
 */
#include "meascore/CISPRBands.h"

#include <climits>
#include <cmath>
#include <limits>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

constexpr double BAND_A_TOP_HZ = 150000.0;
constexpr double BAND_B_TOP_HZ = 30000000.0;
constexpr double BAND_CD_TOP_HZ = 1000000000.0;

bool InBandA(double freqHz, CISPRBands::Edge150k edge) {
    return edge == CISPRBands::Edge150k::InBandA ? freqHz <= BAND_A_TOP_HZ : freqHz < BAND_A_TOP_HZ;
}

bool Holds(const RbwRow& row, double f) {
    const bool aboveLow = row.lowIncluded ? f >= row.lowHz : f > row.lowHz;
    const bool belowHigh = row.highIncluded ? f <= row.highHz : f < row.highHz;
    return aboveLow && belowHigh;
}

}  // namespace

QuasiPeakTimeConstants CISPRBands::TimeConstants(double freqHz, Edge150k edge) {
    if (InBandA(freqHz, edge)) return {0.045, 0.5, 0.16};
    if (freqHz <= BAND_B_TOP_HZ) return {0.001, 0.16, 0.16};
    return {0.001, 0.55, 0.1};
}

RbwChoice CISPRBands::LookUp(const RbwRow* rows, int count, const RbwChoice& otherwise, double freqHz) {
    // A NaN frequency fails the comparisons in Holds and so ends at otherwise.
    for (int i = 0; i < count; ++i)
        if (Holds(rows[i], freqHz)) return rows[i].choice;
    return otherwise;
}

RbwChoice CISPRBands::CisprBandwidth(double freqHz, Edge150k edge, double aboveGHzDefault) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // This flag sets the two limits at 150 kHz in opposite ways, so exactly one row holds that
    // frequency.
    const bool edgeInA = edge == Edge150k::InBandA;
    const RbwRow rows[] = {
        {-inf, false, BAND_A_TOP_HZ, edgeInA, {200.0, 10.0, 1000.0}},
        {BAND_A_TOP_HZ, !edgeInA, BAND_B_TOP_HZ, true, {9000.0, 1000.0, 10000.0}},
        {BAND_B_TOP_HZ, false, BAND_CD_TOP_HZ, true, {120000.0, 10000.0, 500000.0}},
    };
    return LookUp(rows, 3, {aboveGHzDefault, 100000.0, 10000000.0}, freqHz);
}

int CISPRBands::AcquisitionCount(double readingTimeS, double acqTimeS, bool plusOne) {
    const double q = std::trunc(readingTimeS / acqTimeS);
    // The negated test refuses NaN too, and INT_MAX is excluded to leave room for the added one. A
    // reading of 1 s at 0.3 s each gives 3, or 4 with plusOne.
    if (!(q >= 0.0 && q < static_cast<double>(INT_MAX)))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid acquisition time", __FILE__, __LINE__);
    return static_cast<int>(q) + (plusOne ? 1 : 0);
}

}  // namespace DSPL
