// Design program of the stored low-pass taps of the audio demodulation
// chain: the stage-1 and stage-2 decimators S1 and S2, the channel filters
// C121, C101 and C81 and the audio filters A121 and A151 (the short tables of
// the chain, D14, R2, R10 and C3, are fixed lists kept with the chain).
//
//   AudioFilterDesign FILE           writes the tables as C++ source to FILE
//   AudioFilterDesign --check FILE   designs them again and compares them
//                                    with FILE (exit status 1 on a mismatch)
//
// Each table is described by figures only: length, the rate it runs at, DC
// gain (sum of the taps), the first frequencies at which the response falls
// 3 dB and 40 dB below the DC gain, the highest stop-band level, and its
// first three and its centre coefficients to three or four digits.  Every
// table is a windowed sinc,
//     h[n] = g * 2 fc/fs * sinc(2 fc/fs * (n - (N - 1)/2)) * w[n],
//     w[n] = p + (1 - p) * kaiser_beta[n],
// a Kaiser window (beta rounded to float, as the window generator takes it)
// standing on a pedestal p, and g makes the taps sum to the DC gain.  The
// three shape parameters fc, beta and p are fitted (Levenberg-Marquardt,
// numerical Jacobian) to the figures as a weighted least-squares problem:
// the two edge frequencies in per cent, the stop-band peak in quarter
// decibels, the leading coefficients in 0.3 per cent of the centre
// coefficient and the centre coefficient in per cent.  A151 is also fitted
// to the figures of its first 121 coefficients alone run at 64 kHz, which is
// mode 0's audio filter.  Everything is computed in double precision and
// rounded to float once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "sigcore/dsp/design/AudioFilterRows.h"
#include "sigcore/dsp/design/DesignMath.h"
#include "sigcore/dsp/design/DesignProgram.h"
#include "sigcore/dsp/design/FilterFigures.h"
#include "sigcore/infra/TargetLib.h"

namespace {

using vyx::design::AudioFilterRow;
using vyx::design::FilterFigures;

constexpr double PI = 3.141592653589793;
constexpr int PARAMS = 3;  // fc, beta, p

// Weights of the residuals (see the head comment).
constexpr double EDGE_WEIGHT = 1.0;     // per per cent
constexpr double PEAK_WEIGHT = 0.25;    // per dB
constexpr double LEADING_WEIGHT = 0.3;  // per per cent of the centre coefficient
constexpr double CENTRE_WEIGHT = 1.0;   // per per cent
constexpr double CUT_DC_WEIGHT = 1000.0;

// Scan points of the response while fitting.
constexpr int FIT_GRID = 2048;

struct Shape {
    double fc = 0.0;
    double beta = 0.0;
    double pedestal = 0.0;
    double& At(int j) { return j == 0 ? fc : (j == 1 ? beta : pedestal); }
};

std::vector<double> Taps(const AudioFilterRow& row, const Shape& s) {
    const int n = row.length;
    std::vector<double> w(static_cast<std::size_t>(n));
    DSPL::TargetLib::GenKaiserWin_64f(w.data(), n, static_cast<float>(s.beta));
    const double x = 2.0 * s.fc / row.rateHz;
    std::vector<double> h(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const double t = x * (k - 0.5 * (n - 1));
        const double sinc = t == 0.0 ? 1.0 : std::sin(PI * t) / (PI * t);
        h[static_cast<std::size_t>(k)] = x * sinc * (s.pedestal + (1.0 - s.pedestal) * w[static_cast<std::size_t>(k)]);
        sum += h[static_cast<std::size_t>(k)];
    }
    for (double& v : h) v *= row.dcGain / sum;
    return h;
}

void FigureResiduals(const vyx::design::FilterFigures& f, const AudioFilterRow& row, std::vector<double>& r) {
    // A response that never reaches a level counts as far off.
    auto edge = [](double got, double want) { return std::isnan(got) ? 100.0 : (got - want) / want * 100.0; };
    r.push_back(EDGE_WEIGHT * edge(f.minus3dBHz, row.minus3dBHz));
    r.push_back(EDGE_WEIGHT * edge(f.minus40dBHz, row.minus40dBHz));
    r.push_back(PEAK_WEIGHT * (std::isnan(f.stopBandPeakDb) ? 40.0 : f.stopBandPeakDb - row.stopBandPeakDb));
}

std::vector<double> Residuals(const AudioFilterRow& row, const Shape& s) {
    const std::vector<double> h = Taps(row, s);
    std::vector<double> r;
    FigureResiduals(vyx::design::MeasureFigures(h, row.rateHz, FIT_GRID), row, r);
    const double centre = h[static_cast<std::size_t>((row.length - 1) / 2)];
    for (int i = 0; i < 3; ++i)
        r.push_back(LEADING_WEIGHT * (h[static_cast<std::size_t>(i)] - row.leading[i]) / std::fabs(row.centre) * 100.0);
    r.push_back(CENTRE_WEIGHT * (centre - row.centre) / row.centre * 100.0);
    if (row.cut != nullptr) {
        const AudioFilterRow& cut = *row.cut;
        const std::vector<double> head(h.begin(), h.begin() + cut.length);
        const FilterFigures f = vyx::design::MeasureFigures(head, cut.rateHz, FIT_GRID);
        FigureResiduals(f, cut, r);
        r.push_back(CUT_DC_WEIGHT * (f.dcGain - cut.dcGain));
    }
    return r;
}

double Cost(const std::vector<double>& r) {
    double c = 0.0;
    for (double v : r) c += v * v;
    return c;
}

Shape Clamp(const AudioFilterRow& row, Shape s) {
    s.fc = std::clamp(s.fc, 0.8 * row.minus3dBHz, row.minus40dBHz);
    s.beta = std::clamp(s.beta, 0.0, 10.0);
    s.pedestal = std::clamp(s.pedestal, -0.3, 0.6);
    return s;
}

// Levenberg-Marquardt from s.
Shape Fit(const AudioFilterRow& row, Shape s, double& cost) {
    const double steps[PARAMS] = {1e-6 * row.minus3dBHz, 1e-3, 1e-5};
    std::vector<double> r = Residuals(row, s);
    cost = Cost(r);
    double lambda = 1e-3;
    for (int it = 0; it < 100; ++it) {
        const std::size_t m = r.size();
        std::vector<std::array<double, PARAMS>> jac(m);
        for (int j = 0; j < PARAMS; ++j) {
            Shape d = s;
            d.At(j) += steps[j];
            const std::vector<double> rj = Residuals(row, d);
            for (std::size_t i = 0; i < m; ++i) jac[i][static_cast<std::size_t>(j)] = (rj[i] - r[i]) / steps[j];
        }
        double a[PARAMS][PARAMS] = {}, g[PARAMS] = {};
        for (std::size_t i = 0; i < m; ++i)
            for (int j = 0; j < PARAMS; ++j) {
                g[j] -= jac[i][static_cast<std::size_t>(j)] * r[i];
                for (int k = 0; k < PARAMS; ++k) a[j][k] += jac[i][static_cast<std::size_t>(j)] * jac[i][static_cast<std::size_t>(k)];
            }
        bool improved = false;
        for (int tries = 0; tries < 12 && !improved; ++tries) {
            // (A + lambda diag A) delta = g.
            double m3[PARAMS][PARAMS + 1];
            for (int j = 0; j < PARAMS; ++j) {
                for (int k = 0; k < PARAMS; ++k) m3[j][k] = a[j][k] + (j == k ? lambda * a[j][j] + 1e-300 : 0.0);
                m3[j][PARAMS] = g[j];
            }
            double delta[PARAMS];
            vyx::design::SolveAugmented<PARAMS>(m3, delta);
            Shape t = s;
            for (int j = 0; j < PARAMS; ++j) t.At(j) += delta[j];
            t = Clamp(row, t);
            const std::vector<double> rt = Residuals(row, t);
            const double ct = Cost(rt);
            if (ct < cost) {
                const bool settled = cost - ct < 1e-10 * cost;
                s = t;
                r = rt;
                cost = ct;
                lambda = std::max(lambda / 3.0, 1e-9);
                improved = true;
                if (settled) return s;
            } else {
                lambda *= 4.0;
            }
        }
        if (!improved) break;
    }
    return s;
}

// The best fit from a few starting shapes.
Shape Design(const AudioFilterRow& row, double& cost) {
    Shape best;
    cost = -1.0;
    for (double beta : {2.0, 3.0, 4.0}) {
        for (double pedestal : {-0.1, 0.0, 0.1}) {
            Shape start{0.5 * (row.minus3dBHz + row.minus40dBHz), beta, pedestal};
            double c = 0.0;
            const Shape s = Fit(row, start, c);
            if (cost < 0.0 || c < cost) {
                best = s;
                cost = c;
            }
        }
    }
    return best;
}

std::string DesignAll() {
    std::ostringstream os;
    os << "// Stored taps of the audio demodulation's low-pass filters, written by\n"
          "// AudioFilterDesign (sigcore/dsp/design/AudioFilterDesign.cpp, which explains\n"
          "// the design).  Do not edit: build the AudioFilterTables target to write it\n"
          "// again.  Fitted shapes (cut-off Hz, Kaiser beta, pedestal; weighted cost):\n";
    std::ostringstream tables;
    for (const AudioFilterRow& row : vyx::design::kAudioFilterRows) {
        double cost = 0.0;
        const Shape s = Design(row, cost);
        char line[200];
        std::snprintf(line, sizeof line, "//   %-5s fc %.3f  beta %.6f  p %.6f  (%.4f)\n", row.name, s.fc,
                      static_cast<double>(static_cast<float>(s.beta)), s.pedestal, cost);
        os << line;
        const std::vector<double> h = Taps(row, s);
        vyx::design::EmitFloatTable(tables, row.tableName, std::vector<float>(h.begin(), h.end()));
    }
    os << "\n" << tables.str();
    return os.str();
}

}  // namespace

int main(int argc, char** argv) {
    return vyx::design::RunDesignProgram(argc, argv, DesignAll, [](const std::string& stored, const std::string& designed,
                                                                   const char* path) {
        return vyx::design::SameFloats(stored, designed, path, 1e-5, 1e-9);
    });
}
