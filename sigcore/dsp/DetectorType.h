#pragma once
// Trace detectors: how a group of consecutive spectrum points becomes one
// (or, for MaxMin, two) trace points.  Shared with the measurement and
// interface libraries, which name their trace types with it; Detector
// computes the simple ones, the measurement library the CISPR quasi-peak and
// dB-average detections.  No value 10 is named.
namespace DSPL {

enum DetectorType : int {
    Average = 0,      // arithmetic mean
    Max = 1,          // maximum
    Min = 2,          // minimum
    MaxMin = 3,       // maximum, then minimum
    RMS = 4,          // root mean square
    Sample = 5,       // the group's first point
    CISPRQPk = 6,     // quasi-peak (computed by the measurement library)
    CISPRAvg = 7,     // arithmetic mean, as Average
    CISPRPk = 8,      // maximum, as Max
    AverageDB = 9,    // geometric mean: mean of the logarithms, exponentiated
    CISPR_DBAve = 11, // dB average (computed by the measurement library)
};

}  // namespace DSPL
