/*
 * Turns a ratio x into an averaging factor in two steps: GetIntermediateValue maps x to v, and
 * Factor maps v to the result by a constant, a fitted polynomial or a square law. The two
 * averaging getters share the first step and differ in the limits, constant and fits they hand to
 * Factor. The constructor loads the coefficient vectors, and the const methods only read them.
 */
#include "meascore/VideoBandwidth.h"

#include <cmath>

#include "sigcore/math/LeastSqrFit.h"

namespace DSPL {

namespace {

// The order is highest power first, as Eval hands it to Polyval, so the last entry is the constant
// term and the entry count sets the degree: six entries give degree five.
constexpr double V_FROM_LARGE_RATIO[] = {-3.0172699632751767, 16.97681133040243,  -35.70543261937426,
                                         34.37682408531161,   -13.63486655806543, 5.875083221318261};
constexpr double V_FROM_SMALL_RATIO[] = {2360.0777605615863, -3167.1218838334507, 1562.5810314084906,
                                         -355.94700111743293, 43.54864454427097,  0.2129877165958531};
constexpr double POWER_HIGH[] = {-0.1444220665677666, 4.579597973131627,   -62.03116852778941, 465.2492595223047,
                                 -2086.8327771309146, 5598.063604122364,   -8316.789500170375, 5280.867054608582};
constexpr double POWER_LOW[] = {0.7257993366853106, -8.06596313681175, 34.68617092562754, -69.92148442977329,
                                58.83026987780643};
constexpr double LOG_HIGH[] = {-0.242198790888163, 7.971754631360094,  -112.3088772771542, 877.9672819799354,
                               -4113.380241765328, 11550.80855747447, -18003.00475542946, 12017.22391516765};
constexpr double LOG_LOW[] = {0.417508641370205, -5.442975786338171, 27.64105480838393, -66.18880678210581,
                              66.04543796241073};

template <int N>
void FillFromTable(VecReal64& v, const double (&table)[N]) {
    v.Import(table, N);
}

double Eval(const VecReal64& p, double x) {
    double y = 0.0;
    LeastSqrFit::Polyval(y, x, p);
    return y;
}

// One form of the factor: 1 above the fitted range of v, the square law
// (c / v^2 rounded to a whole number of averages) below it, the two fits
// between.
double Factor(double v, double low, double split, double squareLaw, const VecReal64& highFit,
              const VecReal64& lowFit) {
    if (v > 5.2) return 1.0;
    // Adding 0.5 before trunc rounds the positive quotient to the nearest whole number: v = 1 in
    // the power form gives 19.4225, cut to 19. A v equal to low goes to the low fit.
    if (v < low) return std::trunc(squareLaw / (v * v) + 0.5);
    return v > split ? Eval(highFit, v) : Eval(lowFit, v);
}

}  // namespace

VideoBandwidth::VideoBandwidth() {
    FillFromTable(m_vFromLargeRatio, V_FROM_LARGE_RATIO);
    FillFromTable(m_vFromSmallRatio, V_FROM_SMALL_RATIO);
    FillFromTable(m_powerHigh, POWER_HIGH);
    FillFromTable(m_powerLow, POWER_LOW);
    FillFromTable(m_logHigh, LOG_HIGH);
    FillFromTable(m_logLow, LOG_LOW);
}

VideoBandwidth::~VideoBandwidth() = default;

double VideoBandwidth::GetIntermediateValue(double x) const {
    // x = 0.0001 gives v = 0.093, for which the power form returns 2188 averages and the log form
    // 3587.
    if (x < 0.0004) return 9.3 * std::sqrt(x);
    return x >= 0.5 ? Eval(m_vFromLargeRatio, x) : Eval(m_vFromSmallRatio, x);
}

double VideoBandwidth::GetAveragingFactor(double x) const {
    // 18.9225 = 4.35^2
    return Factor(GetIntermediateValue(x), 1.4, 3.45, 18.9225, m_powerHigh, m_powerLow);
}

double VideoBandwidth::GetLogAveragingFactor(double x) const {
    // 31.0249 = 5.57^2
    return Factor(GetIntermediateValue(x), 1.75, 3.93, 31.0249, m_logHigh, m_logLow);
}

}  // namespace DSPL
