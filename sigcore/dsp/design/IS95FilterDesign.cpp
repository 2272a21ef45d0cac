// Design program of the stored tap tables of the IS-95 measurement filters
// (IS95TXMeasurementFilter, IS95TXEQMeasurementFilter, IS95ReferenceFilter).
//
//   IS95FilterDesign FILE           writes the tables as C++ source to FILE
//   IS95FilterDesign --check FILE   designs them again and compares them
//                                   with FILE (exit status 1 on a mismatch)
//
// Times are in chips and frequencies in multiples of the chip rate
// Rc = 1.2288 MHz.  Every design is done in double precision and rounded to
// float once.
//
// Transmit measurement filter.  A linear-phase low-pass whose frequency
// response is
//     H(f) = g (1 + c (f/f1)^2)                          |f| <= f1
//     H(f) = g (1 + c) (1 + cos(pi (|f| - f1)/(f2 - f1)))/2   f1 < |f| < f2
//     H(f) = 0                                          |f| >= f2
// (a passband that rises towards its edge, then a raised-cosine roll-off),
// its impulse response p(t) = 2 int_0^f2 H(f) cos(2 pi f t) df truncated to
// 40 chips by a Kaiser window (beta 5).  g, c, f1 and f2 are solved
// (Newton) so that the 16-per-chip table has its main tap 0.06561052 at
// index 320 and its taps sum to 0.9185 (the DC gain), and the half-chip and
// one-chip neighbours of the 2-per-chip table are 0.3233829 and
// -0.01435975; the table is then scaled so that the main tap is exactly
// 0.06561052.  The 16-per-chip table
// holds p((n - 320)/16)/16 for n = 0 .. 640 and zeros at 641 and 642; the
// table for r samples per chip is every (16/r)-th tap of it times 16/r, so
// all four tables sum to the same DC gain.
//
// Equalised transmit measurement filter.  The same response followed by the
// inverse of the transmitter's phase pre-equaliser, the all-pass
//     E(f) = (x^2 + j alpha x - 1) / (x^2 - j alpha x - 1),  x = f / f0,
// alpha = 1.36, f0 = 315 kHz: p_eq(t) = 2 int_0^f2 H(f) Re(conj(E(f))
// e^{j 2 pi f (t - tau)}) df, where the bulk delay tau is the one that puts
// the peak of the equalised pulse at t = 0, so that the main tap stays at
// index 320.  An all-pass keeps the DC gain; the pulse is visibly asymmetric.
// Window and decimation as above.
//
// Reference filter.  A raised-cosine Nyquist pulse of roll-off 0.2 (flat to
// 0.4 Rc, zero from 0.6 Rc, the IS-95 transmit stop-band edge), scaled to a
// DC gain of 4, designed separately for each ratio r on its own table of
// L taps centred at c = (L - 1)/2: h[n] = (4/r) rc((n - c)/r) w[n], w the
// L-point Kaiser window (beta 5).  The taps at whole chips from the centre
// are zero, the centre tap is 4/r and the taps sum to about 4.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sigcore/dsp/design/DesignMath.h"
#include "sigcore/dsp/design/DesignProgram.h"
#include "sigcore/infra/TargetLib.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double WINDOW_BETA = 5.0;
constexpr int STEPS = 4000;  // Simpson intervals per piece of the response

// ---- transmit measurement response ------------------------------------------------------------
constexpr double TAP_SUM = 0.9185;
constexpr double MAIN_TAP_16 = 0.06561052;
constexpr double HALF_CHIP_TAP_2 = 0.3233829;
constexpr double ONE_CHIP_TAP_2 = -0.01435975;
constexpr int LEN_16 = 643;
constexpr int MAIN_16 = 320;
constexpr int SPAN_16 = 641;  // taps 0 .. 640 carry the 40-chip response

// ---- phase equaliser ------------------------------------------------------------------------------
constexpr double CHIP_RATE = 1.2288e6;
constexpr double EQ_ALPHA = 1.36;
constexpr double EQ_F0 = 3.15e5 / CHIP_RATE;

// ---- reference filter ---------------------------------------------------------------------------
constexpr double REF_ROLLOFF = 0.2;
constexpr double REF_GAIN = 4.0;

struct Shape {
    double g, c, f1, f2;
    double& Param(int j) { return j == 0 ? g : (j == 1 ? c : (j == 2 ? f1 : f2)); }
};

double Response(const Shape& s, double f) {
    f = std::fabs(f);
    if (f <= s.f1) return s.g * (1.0 + s.c * (f / s.f1) * (f / s.f1));
    if (f >= s.f2) return 0.0;
    return s.g * (1.0 + s.c) * 0.5 * (1.0 + std::cos(PI * (f - s.f1) / (s.f2 - s.f1)));
}

// 2 int_a^b g(f) df by Simpson's rule.
double Integrate(double a, double b, const std::function<double(double)>& g) {
    const double h = (b - a) / STEPS;
    double sum = g(a) + g(b);
    for (int i = 1; i < STEPS; ++i) sum += (i % 2 ? 4.0 : 2.0) * g(a + i * h);
    return 2.0 * sum * h / 3.0;
}

// Inverse of the phase pre-equaliser.
std::complex<double> InverseEqualiser(double f) {
    const double x = f / EQ_F0;
    const std::complex<double> num(x * x - 1.0, EQ_ALPHA * x);
    const std::complex<double> den(x * x - 1.0, -EQ_ALPHA * x);
    return std::conj(num / den);
}

// Impulse response at t chips, without the window; equalised when eq is
// set, with the bulk delay tau removed.
double Pulse(const Shape& s, double t, bool eq, double tau) {
    auto g = [&](double f) {
        if (!eq) return Response(s, f) * std::cos(2.0 * PI * f * t);
        const std::complex<double> rot = std::polar(1.0, 2.0 * PI * f * (t - tau));
        return Response(s, f) * (InverseEqualiser(f) * rot).real();
    };
    return Integrate(0.0, s.f1, g) + Integrate(s.f1, s.f2, g);
}

std::vector<double> Kaiser(int n) {
    std::vector<double> w(static_cast<std::size_t>(n));
    DSPL::TargetLib::GenKaiserWin_64f(w.data(), n, static_cast<float>(WINDOW_BETA));
    return w;
}

// The 16-per-chip tap at index n (0 .. SPAN_16 - 1).
double Tap16(const Shape& s, const std::vector<double>& w, int n, bool eq, double tau) {
    return Pulse(s, (n - MAIN_16) / 16.0, eq, tau) * w[static_cast<std::size_t>(n)] / 16.0;
}

// Solves the response for the stated taps and tap sum of the transmit
// measurement filter (Newton's method, numerical Jacobian).
Shape FitShape(const std::vector<double>& w) {
    constexpr int K = 4;
    auto residual = [&](const Shape& s, double r[K]) {
        r[0] = Tap16(s, w, MAIN_16, false, 0.0) - MAIN_TAP_16;
        r[1] = 8.0 * Tap16(s, w, MAIN_16 - 8, false, 0.0) - HALF_CHIP_TAP_2;
        r[2] = 8.0 * Tap16(s, w, MAIN_16 - 16, false, 0.0) - ONE_CHIP_TAP_2;
        double sum = 0.0;
        for (int n = 0; n < SPAN_16; ++n) sum += Tap16(s, w, n, false, 0.0);
        r[3] = sum - TAP_SUM;
    };
    Shape s{TAP_SUM, 0.3, 0.3, 0.65};
    for (int it = 0; it < 30; ++it) {
        double r[K];
        residual(s, r);
        double size = 0.0;
        for (double v : r) size += std::fabs(v);
        if (size < 1e-12) break;
        // Augmented system jac * step = -r, solved by elimination with pivoting.
        double m[K][K + 1];
        for (int j = 0; j < K; ++j) {
            Shape d = s;
            d.Param(j) += 1e-7;
            double rj[K];
            residual(d, rj);
            for (int i = 0; i < K; ++i) m[i][j] = (rj[i] - r[i]) / 1e-7;
        }
        for (int i = 0; i < K; ++i) m[i][K] = -r[i];
        double step[K];
        vyx::design::SolveAugmented<K>(m, step);
        for (int j = 0; j < K; ++j) s.Param(j) += step[j];
    }
    return s;
}

// The bulk delay that puts the peak of the equalised pulse at t = 0.
double PeakDelay(const Shape& s) {
    return vyx::design::GoldenSectionMaximum([&](double tau) { return Pulse(s, 0.0, true, tau); }, 0.0, 4.0);
}

std::vector<float> Table16(const Shape& s, bool eq, double tau) {
    const std::vector<double> w = Kaiser(SPAN_16);
    std::vector<double> d(LEN_16, 0.0);
    for (int n = 0; n < SPAN_16; ++n) d[static_cast<std::size_t>(n)] = Tap16(s, w, n, eq, tau);
    if (!eq) {
        const double k = MAIN_TAP_16 / d[MAIN_16];
        for (double& v : d) v *= k;
    }
    return std::vector<float>(d.begin(), d.end());
}

// Every (16/r)-th tap of the 16-per-chip table times 16/r (exact in float).
std::vector<float> Decimated(const std::vector<float>& t16, int ratio) {
    const int step = 16 / ratio;
    std::vector<float> t;
    for (int n = 0; n <= SPAN_16 - 1; n += step) t.push_back(t16[static_cast<std::size_t>(n)] * static_cast<float>(step));
    return t;
}

double RaisedCosine(double u) {
    // Exact zeros at the whole chips from the centre.
    if (u != 0.0 && u == std::round(u)) return 0.0;
    const double b = REF_ROLLOFF;
    const double x = 2.0 * b * u;
    const double sinc = u == 0.0 ? 1.0 : std::sin(PI * u) / (PI * u);
    if (std::fabs(std::fabs(x) - 1.0) < 1e-12) return sinc * PI / 4.0;
    return sinc * std::cos(PI * b * u) / (1.0 - x * x);
}

std::vector<float> Reference(int ratio, int length) {
    const std::vector<double> w = Kaiser(length);
    const int c = (length - 1) / 2;
    std::vector<float> t(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        const double v = REF_GAIN / ratio * RaisedCosine(static_cast<double>(n - c) / ratio) * w[static_cast<std::size_t>(n)];
        t[static_cast<std::size_t>(n)] = static_cast<float>(v);
    }
    return t;
}

std::string Design() {
    const Shape s = FitShape(Kaiser(SPAN_16));
    const double tau = PeakDelay(s);
    const std::vector<float> tx16 = Table16(s, false, 0.0);
    const std::vector<float> eq16 = Table16(s, true, tau);
    std::ostringstream os;
    char head[512];
    std::snprintf(head, sizeof head,
                  "// Stored taps of the IS-95 measurement filters, written by IS95FilterDesign\n"
                  "// (sigcore/dsp/design/IS95FilterDesign.cpp, which explains the designs).\n"
                  "// Do not edit: build the IS95FilterTables target to write it again.\n"
                  "// Transmit response: g = %.9f, c = %.9f, f1 = %.9f, f2 = %.9f (chip rates);\n"
                  "// equaliser bulk delay %.9f chips.\n\n",
                  s.g, s.c, s.f1, s.f2, tau);
    os << head;
    vyx::design::EmitFloatTable(os, "kTxMeasurement2", Decimated(tx16, 2));
    vyx::design::EmitFloatTable(os, "kTxMeasurement4", Decimated(tx16, 4));
    vyx::design::EmitFloatTable(os, "kTxMeasurement8", Decimated(tx16, 8));
    vyx::design::EmitFloatTable(os, "kTxMeasurement16", tx16);
    vyx::design::EmitFloatTable(os, "kTxEqMeasurement2", Decimated(eq16, 2));
    vyx::design::EmitFloatTable(os, "kTxEqMeasurement4", Decimated(eq16, 4));
    vyx::design::EmitFloatTable(os, "kTxEqMeasurement8", Decimated(eq16, 8));
    vyx::design::EmitFloatTable(os, "kTxEqMeasurement16", eq16);
    vyx::design::EmitFloatTable(os, "kReference2", Reference(2, 103));
    vyx::design::EmitFloatTable(os, "kReference4", Reference(4, 207));
    vyx::design::EmitFloatTable(os, "kReference8", Reference(8, 415));
    vyx::design::EmitFloatTable(os, "kReference16", Reference(16, 829));
    return os.str();
}

}  // namespace

int main(int argc, char** argv) {
    return vyx::design::RunDesignProgram(argc, argv, Design, [](const std::string& stored, const std::string& designed,
                                                                const char* path) {
        return vyx::design::SameFloats(stored, designed, path, 1e-6);
    });
}
