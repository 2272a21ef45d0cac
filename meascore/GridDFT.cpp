/*
 * Evaluates a weighted block on a frequency grid with a single DFT of length Q. SetParameters
 * checks the grid through CommensurateLength and folds the window and the shift by f0 into one set
 * of complex weights. Apply multiplies by these, wraps the products modulo Q and transforms them,
 * so it needs a SetParameters call that returned true.
 */
#include "meascore/GridDFT.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

int GridDFT::CommensurateLength(double fs, int m, double df, int maxLength) {
    if (!(fs > 0.0 && df > 0.0 && std::isfinite(fs) && std::isfinite(df)) || m < 1) return 0;
    const double q = fs / df;
    const double whole = std::round(q);
    const double limit = std::min(maxLength, MAX_LENGTH);
    // The negated range test also rejects a NaN or infinite quotient, and it keeps the casts to
    // int in range. As whole is at least 1 here, the division loops below end.
    if (!(whole >= m && whole <= limit) || std::fabs(q - whole) > 1e-12 * q) return 0;
    int rest = static_cast<int>(whole);
    for (int f : {2, 3, 5, 7})
        while (rest % f == 0) rest /= f;
    // A remainder of 1 means no other prime factors: 800 = 2^5 * 5^2 is accepted, while 1001 = 7 *
    // 11 * 13 leaves 143 and gives 0.
    return rest == 1 ? static_cast<int>(whole) : 0;
}

bool GridDFT::SetParameters(const VecReal32& weights, double fs, int m, double f0, double df, int maxLength) {
    // Cleared first, so that a rejected grid leaves IsConfigured false even after an earlier
    // success.
    m_q = 0;
    const int n = weights.GetSize();
    const int q = CommensurateLength(fs, m, df, maxLength);
    if (n < 1 || q == 0 || !std::isfinite(f0)) return false;
    // The phase ramp of the grid's first frequency, reduced to whole turns in
    // extended precision so that it does not degrade along the block.
    constexpr long double TWO_PI = 6.283185307179586476925286766559L;
    const long double turnsPerSample = static_cast<long double>(f0) / fs;
    m_weights.Resize(n);
    for (int i = 0; i < n; ++i) {
        const long double turns = turnsPerSample * i;
        // Only the distance to the nearest whole turn counts: 1234.75 turns leave -0.25, an angle
        // of +pi/2.
        const double angle = static_cast<double>(-TWO_PI * (turns - std::rint(turns)));
        const double w = weights[i];
        m_weights[i] = {static_cast<float>(w * std::cos(angle)), static_cast<float>(w * std::sin(angle))};
    }
    m_folded.Resize(q);
    m_chunk.Resize(std::min(n, q));
    m_n = n;
    m_q = q;
    // Prepares the transform once (its set-up is cached by length).
    VecCplx32 probe(q);
    m_ft.Forward(probe, probe);
    return true;
}

void GridDFT::Apply(VecCplx32& out, const Cplx32* in) {
    Cplx32* folded = m_folded.GetPtr(0);
    const Cplx32* w = m_weights.GetPtr(0);
    const int head = std::min(m_n, m_q);
    TargetLib::Mul_32fc(in, w, folded, head);
    // A block shorter than Q is zero-padded, which also clears what the previous call left there.
    if (head < m_q) TargetLib::Zero_32fc(folded + head, m_q - head);
    for (int start = m_q; start < m_n; start += m_q) {
        const int count = std::min(m_q, m_n - start);
        // Samples Q apart share the same DFT factor, so they can be summed before the transform.
        // With Q = 4 and n = 10, element 0 collects samples 0, 4 and 8, and the last chunk has 2
        // samples.
        TargetLib::Mul_32fc(in + start, w + start, m_chunk.GetPtr(0), count);
        TargetLib::Add_32fc_I(m_chunk.GetPtr(0), folded, count);
    }
    m_ft.Forward(out, m_folded);
}

}  // namespace DSPL
