#pragma once
// Helpers of the stepped-spectrum tests: one set-up request with the
// device manager's defaults (Kaiser window, 40 MHz acquisitions at 56 MS/s,
// 300 kHz RBW, which gives a 416-sample transform), and its plan.
#include "meascore/SteppedSpectrum.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL::SteppedTest {

constexpr double FS = 56e6;
constexpr double ACQ_SPAN = 40e6;
constexpr int TRANSFORM_LENGTH = 416;  // round(2.2292 / 300 kHz * 56 MS/s)

struct Request {
    double span = 1e9;
    double center = 2e9;
    double rbw = 300e3;
    WindowType window = Kaiser;
    int tracePoints = 801;
    double acqSpan = ACQ_SPAN;
    double fs = FS;
    int numActual = 0;
    DetectorType detector = Max;
    bool enquiry = false;
    double vbw = 0.0;
    int cisprAcqs = 0;
    bool larger = false;
};

struct Plan {
    VecReal64 freqs;
    VecReal64 spans;
    VecInt32 samples;
    VecInt32 points;
    double rbw = 0.0;
    double vbw = -1.0;
};

inline Plan InitWith(SteppedSpectrum& ss, const Request& r) {
    Plan p;
    ss.Init(p.freqs, p.spans, p.samples, p.points, p.rbw, p.vbw, r.span, r.center, r.rbw, r.window, r.tracePoints,
            r.acqSpan, r.fs, r.numActual, r.detector, r.enquiry, r.vbw, r.cisprAcqs, r.larger);
    return p;
}

inline int Sum(const VecInt32& v) {
    int s = 0;
    for (int i = 0; i < v.GetSize(); ++i) s += v[i];
    return s;
}

inline bool SameInts(const VecInt32& a, const VecInt32& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline bool SamePlan(const Plan& a, const Plan& b) {
    return a.freqs == b.freqs && a.spans == b.spans && SameInts(a.samples, b.samples) &&
           SameInts(a.points, b.points) && a.rbw == b.rbw && a.vbw == b.vbw;
}

}  // namespace DSPL::SteppedTest
