/*
 * Chooses a reference clock by running fixed candidate lists through an integer-multiple test and,
 * when that yields nothing, through two rounds of a fractional test. Both work on half the
 * candidate's frequency: ResidualDistance compares it with the centre frequency, the remainder and
 * fraction checks with the VCO frequency. Apart from the limits no state is kept between calls,
 * and the optional trace only observes.
 */
#include "devices/bexel/RefClockSearch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace VYXBexel_API {

RefClockSearchTrace::~RefClockSearchTrace() = default;

namespace {

bool Admitted(const RefClockSearch::Filter& filter, double refHz) {
    return !filter || filter(refHz);
}

}  // namespace

std::optional<double> RefClockSearch::Find(double vcoHz, double cfHz, RefClockSearchTrace* trace,
                                           const Filter& filter) const {
    if (auto ref = FindIntegerMultiple(vcoHz, cfHz, trace, filter)) return ref;
    if (auto ref = FindFractional(true, vcoHz, cfHz, trace, filter)) return ref;
    return FindFractional(false, vcoHz, cfHz, trace, filter);
}

std::optional<double> RefClockSearch::FindIntegerMultiple(double vcoHz, double cfHz, RefClockSearchTrace* trace,
                                                          const Filter& filter) const {
    if (trace) trace->IntegerSearchStarted();
    std::optional<double> kept;
    double keptDistanceHz = 0.0;
    for (const double refHz : kIntegerMultipleCandidatesHz) {
        if (!Admitted(filter, refHz)) continue;
        // The negated comparison also skips a NaN remainder. For a VCO of 4.9 GHz the first entry
        // to pass is 98 MHz, as 4900 / 49 = 100.
        if (!(std::fmod(vcoHz, refHz / 2) < kIntegerMultipleToleranceHz)) continue;
        if (cfHz >= m_limits.spurCheckCeilingHz) {
            if (trace) trace->IntegerCandidateTaken(refHz);
            kept = refHz;
            break;
        }
        const double distanceHz = ResidualDistance(cfHz, refHz / 2);
        if (trace) trace->IntegerCandidate(refHz, distanceHz);
        // With a 5.6 GHz VCO, a 1.09 GHz centre and the default limits, 112 MHz is kept at 26 MHz,
        // then replaced by 140 MHz at 30 MHz.
        if (distanceHz > m_limits.spurDistanceHz && distanceHz > keptDistanceHz) {
            kept = refHz;
            keptDistanceHz = distanceHz;
        }
    }
    if (trace) trace->IntegerSearchEnded(kept);
    return kept;
}

std::optional<double> RefClockSearch::FindFractional(bool preferredList, double vcoHz, double cfHz,
                                                     RefClockSearchTrace* trace, const Filter& filter) const {
    if (trace) trace->FractionalSearchStarted(preferredList);
    const std::span<const double> candidatesHz =
        preferredList ? std::span<const double>(kPreferredFractionalCandidatesHz)
                      : std::span<const double>(kSecondaryFractionalCandidatesHz);
    std::optional<double> chosen;
    for (const double refHz : candidatesHz) {
        if (!Admitted(filter, refHz)) continue;
        const double halfHz = refHz / 2;
        const double residualHz = ResidualDistance(cfHz, halfHz);
        const double integerHz = IntegerDistance(vcoHz, halfHz);
        if (trace) trace->FractionalCandidate(refHz, residualHz, integerHz);
        double fraction = 0.0;
        if (IsBadFraction(vcoHz, halfHz, &fraction)) {
            if (trace) trace->BadFraction(fraction, vcoHz, refHz);
            continue;
        }
        // The first candidate to pass ends the search, so list order is the preference. Once the
        // centre frequency reaches the half clock, its nearest harmonic is at most refHz / 4 away;
        // the default 22 MHz then admits only clocks above 88 MHz.
        if (residualHz > m_limits.spurDistanceHz && integerHz > m_limits.minIntegerDistanceHz) {
            chosen = refHz;
            break;
        }
    }
    if (trace) trace->FractionalSearchEnded(chosen);
    return chosen;
}

double RefClockSearch::ResidualDistance(double cfHz, double halfHz) const {
    if (!(cfHz > 0.0 && cfHz < m_limits.spurCheckCeilingHz)) return 100.0 * m_limits.spurDistanceHz;
    // Below the first harmonic, rounding could pick n = 0 and measure from zero. A 10 MHz centre
    // with a 49 MHz half clock must give 39 MHz, not 10.
    if (halfHz > cfHz) return halfHz - cfHz;
    const double n = std::trunc(cfHz / halfHz + 0.5);
    return std::fabs(std::round(cfHz - n * halfHz));
}

double RefClockSearch::IntegerDistance(double vcoHz, double halfHz) {
    return std::fabs(vcoHz - std::floor(vcoHz / halfHz + 0.5) * halfHz);
}

bool RefClockSearch::IsBadFraction(double vcoHz, double halfHz, double* fraction) {
    // The ratio is taken in MHz, as the synthesizer's fraction words are.
    const double ratio = (vcoHz * 1e-6) / (halfHz * 1e-6);
    const double frac = ratio - std::floor(ratio);
    if (fraction) *fraction = frac;
    // Only the windows centred on either side of frac can hold it. For 0.51 the search lands on
    // 0.9875, which misses, and the one before, 0.48 to 0.52, matches.
    const auto above = std::lower_bound(kBadFractionWindows.begin(), kBadFractionWindows.end(), frac,
                                        [](const FractionWindow& w, double f) { return w.fraction < f; });
    const auto inside = [frac](const FractionWindow& w) {
        return frac >= w.fraction - w.halfWidth && frac <= w.fraction + w.halfWidth;
    };
    if (above != kBadFractionWindows.end() && inside(*above)) return true;
    return above != kBadFractionWindows.begin() && inside(*std::prev(above));
}

}  // namespace VYXBexel_API
