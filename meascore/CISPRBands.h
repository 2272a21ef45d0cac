#pragma once
// The band arithmetic that the CISPR and EMC receiver detectors share: the
// quasi-peak time constants of a band, the look-up of a resolution-bandwidth
// table by frequency, the CISPR bandwidth table itself, and the number of
// acquisitions that fill a reading time.
//
// The two detectors differ at one band edge: the CISPR detector puts
// 150 kHz exactly into band B, the EMC detector into band A.  Every function
// that depends on it takes the edge as an argument.
#include "meascore/MeasCoreExport.h"

namespace DSPL {

// Charge, discharge and meter time constants of a band (s).
struct QuasiPeakTimeConstants {
    double charge = 0.0;
    double discharge = 0.0;
    double meter = 0.0;
};

// A resolution bandwidth and the range it may be chosen from (Hz).
struct RbwChoice {
    double defaultValue = 0.0;
    double minimumValue = 0.0;
    double maximumValue = 0.0;
};

// One row of a bandwidth table: the frequencies from lowHz to highHz (Hz),
// each limit included or not, and the bandwidths there.
struct RbwRow {
    double lowHz;
    bool lowIncluded;
    double highHz;
    bool highIncluded;
    RbwChoice choice;
};

class MEASCORE_EXPORT CISPRBands {
public:
    // Where exactly 150 kHz belongs.
    enum class Edge150k { InBandA, InBandB };

    // Band A (below 150 kHz): 0.045 / 0.5 / 0.16 s; band B (to 30 MHz
    // inclusive): 0.001 / 0.16 / 0.16 s; bands C and D (above):
    // 0.001 / 0.55 / 0.1 s.
    static QuasiPeakTimeConstants TimeConstants(double freqHz, Edge150k edge);

    // The choice of the first of the count rows that holds freqHz, else
    // otherwise.
    static RbwChoice LookUp(const RbwRow* rows, int count, const RbwChoice& otherwise, double freqHz);

    // The CISPR table: 200 / 10 / 1,000 Hz in band A, 9 / 1 / 10 kHz in band
    // B, 120 / 10 / 500 kHz to 1 GHz inclusive, and above it aboveGHzDefault
    // with 100 kHz / 10 MHz.
    static RbwChoice CisprBandwidth(double freqHz, Edge150k edge, double aboveGHzDefault);

    // The acquisitions of acqTimeS each in readingTimeS: the truncation of
    // readingTimeS / acqTimeS, plus one when plusOne.  A quotient that is not
    // a number, negative or beyond the int range (a negative or zero
    // acquisition time, a negative bandwidth behind it) raises DSPLException
    // 10002; an infinite acquisition time gives a quotient of 0.
    static int AcquisitionCount(double readingTimeS, double acqTimeS, bool plusOne);
};

}  // namespace DSPL
