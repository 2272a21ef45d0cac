#pragma once
// The figures by which a real FIR low-pass is described: length, symmetry,
// DC gain (the sum of the taps), the first frequencies at which the response
// falls 3 dB and 40 dB below the DC gain, and the highest level of the stop
// band (everything above the first -40 dB frequency), in dB below the DC
// gain.  Measured on the taps' frequency response in double precision: the
// response is scanned on a grid, a crossing is refined by bisection and the
// stop-band maximum by golden-section search around the highest grid point,
// so that the figures move smoothly with the taps (a design program fits
// taps to them).  Shared by the design programs and the tests of their
// tables.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <vector>

#include "sigcore/dsp/design/DesignMath.h"

namespace vyx::design {

struct FilterFigures {
    int length = 0;
    bool symmetric = false;
    double dcGain = 0.0;
    // NaN when the response never falls that far.
    double minus3dBHz = std::numeric_limits<double>::quiet_NaN();
    double minus40dBHz = std::numeric_limits<double>::quiet_NaN();
    // dB relative to the DC gain; NaN without a -40 dB frequency.
    double stopBandPeakDb = std::numeric_limits<double>::quiet_NaN();
};

// |H(f)| of taps h at the rate fsHz.
inline double ResponseMagnitude(const std::vector<double>& h, double fHz, double fsHz) {
    const double w = 2.0 * 3.141592653589793 * fHz / fsHz;
    // Horner's scheme on z = e^{-jw}: one complex multiply-add per tap.
    const std::complex<double> z = std::polar(1.0, -w);
    std::complex<double> acc = 0.0;
    for (std::size_t n = h.size(); n-- > 0;) acc = acc * z + h[n];
    return std::abs(acc);
}

// Response in dB relative to |dc|.
inline double ResponseDb(const std::vector<double>& h, double fHz, double fsHz, double dc) {
    const double m = ResponseMagnitude(h, fHz, fsHz);
    return 20.0 * std::log10(m / std::fabs(dc) + 1e-300);
}

// gridPoints: scan points from 0 to fs / 2.
inline FilterFigures MeasureFigures(const std::vector<double>& h, double fsHz, int gridPoints = 4096) {
    FilterFigures r;
    r.length = static_cast<int>(h.size());
    r.symmetric = true;
    for (std::size_t i = 0; i < h.size() / 2; ++i) {
        const double a = h[i], b = h[h.size() - 1 - i];
        if (std::fabs(a - b) > 1e-12 * (std::fabs(a) + std::fabs(b)) + 1e-300) r.symmetric = false;
    }
    double dc = 0.0;
    for (double v : h) dc += v;
    r.dcGain = dc;
    if (h.empty() || dc == 0.0) return r;
    const double step = 0.5 * fsHz / gridPoints;
    std::vector<double> db(static_cast<std::size_t>(gridPoints) + 1);
    for (int k = 0; k <= gridPoints; ++k) db[static_cast<std::size_t>(k)] = ResponseDb(h, k * step, fsHz, dc);
    auto crossing = [&](double level, int& bin) {
        for (int k = 1; k <= gridPoints; ++k) {
            if (db[static_cast<std::size_t>(k)] < level) {
                double lo = (k - 1) * step, hi = k * step;
                for (int it = 0; it < 60; ++it) {
                    const double mid = 0.5 * (lo + hi);
                    (ResponseDb(h, mid, fsHz, dc) < level ? hi : lo) = mid;
                }
                bin = k;
                return 0.5 * (lo + hi);
            }
        }
        bin = -1;
        return std::numeric_limits<double>::quiet_NaN();
    };
    int bin3 = -1, bin40 = -1;
    r.minus3dBHz = crossing(-3.0, bin3);
    r.minus40dBHz = crossing(-40.0, bin40);
    if (bin40 < 0) return r;
    int best = bin40;
    for (int k = bin40; k <= gridPoints; ++k)
        if (db[static_cast<std::size_t>(k)] > db[static_cast<std::size_t>(best)]) best = k;
    // The maximum lies within one grid step of the best grid point, past the crossing.
    const double lo = std::max(r.minus40dBHz, (best - 1) * step);
    const double hi = std::min(0.5 * fsHz, (best + 1) * step);
    const double peak = GoldenSectionMaximum([&](double f) { return ResponseDb(h, f, fsHz, dc); }, lo, hi);
    r.stopBandPeakDb = std::max(db[static_cast<std::size_t>(best)], ResponseDb(h, peak, fsHz, dc));
    return r;
}

inline std::vector<double> Widened(const float* taps, int n) { return std::vector<double>(taps, taps + n); }

}  // namespace vyx::design
