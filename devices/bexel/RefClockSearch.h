#pragma once
// The general search for the LO1 reference clock of the Bexel/Cazmir boards
// with the programmable LO1 reference (LO architecture 1).  The fractional-N
// LO1 synthesizer avoids spurs near the centre frequency and near integer
// boundaries when its reference is chosen so that the VCO frequency is an
// integer multiple of half the reference, or else lies well inside a
// fraction that the synthesizer handles cleanly.  The hardware model runs
// this search for every LO1 frequency that no override or map entry covers;
// the generator of the built-in reference-clock map uses it to choose that
// map's values.
//
// Every frequency here is in Hz.  The candidate clocks are exact (the thirds
// as 322e6 / 3 and so on).  No state: one object may serve any thread.
#include <array>
#include <functional>
#include <optional>

#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

// What the search reports while it runs; the hardware model logs it.  Every
// method does nothing by default.
class DEVICE_EXPORT RefClockSearchTrace {
public:
    virtual ~RefClockSearchTrace();
    virtual void IntegerSearchStarted() {}
    // Centre frequency at or above the spur-check ceiling: the first dividing
    // candidate is taken without looking further.
    virtual void IntegerCandidateTaken(double refHz) { (void)refHz; }
    // A dividing candidate and the distance of the centre frequency from its
    // nearest half-clock harmonic.
    virtual void IntegerCandidate(double refHz, double distanceHz) { (void)refHz, (void)distanceHz; }
    // The candidate kept, or none.
    virtual void IntegerSearchEnded(std::optional<double> refHz) { (void)refHz; }
    virtual void FractionalSearchStarted(bool preferredList) { (void)preferredList; }
    virtual void FractionalCandidate(double refHz, double residualDistanceHz, double integerDistanceHz) {
        (void)refHz, (void)residualDistanceHz, (void)integerDistanceHz;
    }
    // fraction: VCO / half clock less its integer part.
    virtual void BadFraction(double fraction, double vcoHz, double refHz) { (void)fraction, (void)vcoHz, (void)refHz; }
    virtual void FractionalSearchEnded(std::optional<double> refHz) { (void)refHz; }
};

class DEVICE_EXPORT RefClockSearch {
public:
    // Candidates in the order they are tried.
    static constexpr std::array<double, 19> kIntegerMultipleCandidatesHz = {
        123.2e6, 117.6e6, 112e6, 322e6 / 3, 308e6 / 3, 98e6, 96e6, 280e6 / 3, 92e6, 88e6,
        84e6,    80.5e6,  80e6,  77e6,      73.5e6,    70e6, 128.8e6, 134.4e6, 140e6};
    static constexpr std::array<double, 8> kPreferredFractionalCandidatesHz = {
        98e6, 88e6, 80.5e6, 77e6, 73.5e6, 70e6, 96e6, 92e6};
    static constexpr std::array<double, 11> kSecondaryFractionalCandidatesHz = {
        112e6, 280e6 / 3, 80e6, 308e6 / 3, 117.6e6, 322e6 / 3, 84e6, 123.2e6, 128.8e6, 134.4e6, 140e6};

    // Fractions of VCO / half clock that the synthesizer handles badly:
    // centre and half-width, ascending by centre.
    struct FractionWindow {
        double fraction;
        double halfWidth;
    };
    static constexpr std::array<FractionWindow, 3> kBadFractionWindows = {
        FractionWindow{0.01, 0.01}, FractionWindow{0.5, 0.02}, FractionWindow{0.9875, 0.0125}};

    // A VCO frequency is an integer multiple of a half clock when the
    // remainder of the division is below this.
    static constexpr double kIntegerMultipleToleranceHz = 0.01;

    // The hardware model's thresholds.
    struct Limits {
        double spurDistanceHz = 22e6;        // least distance of a half-clock harmonic from the centre frequency
        double spurCheckCeilingHz = 2.2e9;   // centre frequencies from here up are not checked for spurs
        double minIntegerDistanceHz = 7e6;   // least distance of a fractional VCO from an integer multiple
    };

    // Candidates the caller does not want are skipped as if they were not
    // listed; an empty filter takes every candidate.
    using Filter = std::function<bool(double refHz)>;

    RefClockSearch() = default;
    explicit RefClockSearch(const Limits& limits) : m_limits(limits) {}

    const Limits& GetLimits() const { return m_limits; }

    // The integer-multiple search, then the preferred and then the secondary
    // fractional search; nothing when none of them finds a clock (the caller
    // then keeps its default).  vcoHz: the LO1 VCO frequency (LO1 already
    // halved where the synthesizer doubles); cfHz: the centre frequency.
    std::optional<double> Find(double vcoHz, double cfHz, RefClockSearchTrace* trace = nullptr,
                               const Filter& filter = {}) const;

    // Candidates whose half clock divides the VCO frequency.  From the
    // spur-check ceiling up the first one is taken; below it the one whose
    // half-clock harmonics lie farthest (beyond the spur distance) from the
    // centre frequency, the earlier one on a tie.
    std::optional<double> FindIntegerMultiple(double vcoHz, double cfHz, RefClockSearchTrace* trace = nullptr,
                                              const Filter& filter = {}) const;

    // The first candidate of the preferred (else the secondary) list that is
    // no bad fraction, whose harmonics lie beyond the spur distance from the
    // centre frequency and whose VCO lies beyond the minimum integer distance
    // from a multiple of its half clock.
    std::optional<double> FindFractional(bool preferredList, double vcoHz, double cfHz,
                                         RefClockSearchTrace* trace = nullptr, const Filter& filter = {}) const;

    // Distance of the centre frequency from the nearest harmonic of the half
    // clock; 100 spur distances when the centre frequency is not above 0 or
    // at or above the spur-check ceiling (nothing to avoid there).
    double ResidualDistance(double cfHz, double halfHz) const;
    // Distance of the VCO frequency from the nearest multiple of the half clock.
    static double IntegerDistance(double vcoHz, double halfHz);
    // Whether VCO / half clock has a fractional part inside a bad window;
    // fraction (may be null) receives that fractional part.
    static bool IsBadFraction(double vcoHz, double halfHz, double* fraction = nullptr);

private:
    Limits m_limits;
};

}  // namespace VYXBexel_API
