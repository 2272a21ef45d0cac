/*
 * Turns a block of complex samples into an amplitude trace, with optional decimation and
 * resolution-bandwidth filtering. Init has to run before ApplyRBW: it splits the planned
 * power-of-two factor between the upstream path and a local decimator, designs the RBW taps for
 * the final rate and works out the pre-charge. ApplyRBW then sends the block through the decimator
 * if there is one, the RBW filter, the settling cut and Magnitude, while Apply goes straight to
 * Magnitude. Scratch vectors and filters are members, so computing a trace also changes the
 * object.
 */
#include "meascore/SWZeroSpan.h"

#include <climits>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/DSPLException.h"

namespace DSPL {

// The mirror symmetry gives the filter linear phase, and the unit sum keeps the level of a
// constant input. An edit has to change both halves alike and preserve the sum, or traces shift in
// level.
const float SWZeroSpan::m_decimationFilterCoef[kDecimationTaps] = {
    7.70792758e-06f,  3.68556648e-05f,  4.49013532e-05f,  -5.24420793e-05f, -0.00014664662f,  5.26383665e-05f,
    0.000353952724f,  1.47136443e-05f,  -0.000712776848f, -0.000225657815f, 0.00127142016f,   0.000693442649f,
    -0.00207095197f,  -0.00157430826f,  0.00313569186f,   0.00307351165f,   -0.00446430827f,  -0.00545608019f,
    0.00602329709f,   0.00907320157f,   -0.00774451485f,  -0.014430576f,    0.0095278481f,    0.0223692153f,
    -0.0112494677f,   -0.0345854945f,   0.0127749192f,    0.0554338321f,    -0.0139750764f,   -0.100972146f,
    0.0147426547f,    0.316549361f,     0.484962523f,     0.316549361f,     0.0147426547f,    -0.100972146f,
    -0.0139750764f,   0.0554338321f,    0.0127749192f,    -0.0345854945f,   -0.0112494677f,   0.0223692153f,
    0.0095278481f,    -0.014430576f,    -0.00774451485f,  0.00907320157f,   0.00602329709f,   -0.00545608019f,
    -0.00446430827f,  0.00307351165f,   0.00313569186f,   -0.00157430826f,  -0.00207095197f,  0.000693442649f,
    0.00127142016f,   -0.000225657815f, -0.000712776848f, 1.47136443e-05f,  0.000353952724f,  5.26383665e-05f,
    -0.00014664662f,  -5.24420793e-05f, 4.49013532e-05f,  3.68556648e-05f,  7.70792758e-06f,
};

SWZeroSpan::SWZeroSpan() : SWZeroSpan(40.0, 50.0) {}

SWZeroSpan::SWZeroSpan(double maxSpanIn, double maxFreq)
    : maxSpan(maxSpanIn),
      maxFrequency(maxFreq),
      rbwFilter(static_cast<float>(maxSpanIn), static_cast<float>(maxFreq)) {
    decimationTaps.Import(m_decimationFilterCoef, kDecimationTaps);
}

// Written out because a unique_ptr cannot be copied: the decimator is cloned, so two objects do
// not share one, and a null pointer (no decimation) stays null. A new member has to be added here
// and in operator= as well.
SWZeroSpan::SWZeroSpan(const SWZeroSpan& other)
    : persistence(other.persistence),
      decimation(other.decimation),
      magnitude(other.magnitude),
      decimationTaps(other.decimationTaps),
      rbwTaps(other.rbwTaps),
      stageCount(other.stageCount),
      decimated(other.decimated),
      filtered(other.filtered),
      preChargeLength(other.preChargeLength),
      maxSpan(other.maxSpan),
      maxFrequency(other.maxFrequency),
      settlingRemoval(other.settlingRemoval),
      decimationFilter(other.decimationFilter ? std::make_unique<DecimationFilter>(*other.decimationFilter)
                                              : nullptr),
      rbwFilter(other.rbwFilter),
      firFilter(other.firFilter) {}

SWZeroSpan& SWZeroSpan::operator=(const SWZeroSpan& other) {
    if (this != &other) {
        // The clone of the decimator is made inside this copy, so if making it throws, this object
        // has not been touched yet. The finished clone is then moved over below.
        SWZeroSpan copy(other);
        persistence = copy.persistence;
        decimation = copy.decimation;
        magnitude = copy.magnitude;
        decimationTaps = copy.decimationTaps;
        rbwTaps = copy.rbwTaps;
        stageCount = copy.stageCount;
        decimated = copy.decimated;
        filtered = copy.filtered;
        preChargeLength = copy.preChargeLength;
        maxSpan = copy.maxSpan;
        maxFrequency = copy.maxFrequency;
        settlingRemoval = copy.settlingRemoval;
        decimationFilter = std::move(copy.decimationFilter);
        rbwFilter = copy.rbwFilter;
        firFilter = copy.firFilter;
    }
    return *this;
}

SWZeroSpan::~SWZeroSpan() = default;

int SWZeroSpan::Init(std::int64_t& preCharge, double& outputRate, double bandwidth, std::int64_t upstreamDecimation,
                     double inputRate) {
    // The factor left to this object is the total over the upstream one.
    if (upstreamDecimation < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    std::int64_t total = 1;
    double rate = 0.0;
    RBWFilter::GetDecimationFactor(total, rate, inputRate, bandwidth, inputRate);
    // The planner gives the factor for the whole path, of which the upstream part is already done:
    // a total of 8 after an upstream 2 leaves 4 here, which is 2 stages. The reported output rate
    // still belongs to the total of 8.
    const std::int64_t d = total / upstreamDecimation;
    int stages = 0;  // log2 of D, rounded down
    for (std::int64_t v = d; v >= 2; v >>= 1) ++stages;
    // Held in a local until complete: the planning above and the construction below can throw, and
    // up to then no member has been changed.
    std::unique_ptr<DecimationFilter> filter;
    std::int64_t charge = kSettling;
    if (d >= 2) {
        filter = std::make_unique<DecimationFilter>(stages, decimationTaps);  // refuses more than 30 stages
        // The RBW filter needs 39 earlier samples at the decimated rate, so the pre-charge is the
        // longer raw input from which the decimator yields those 39. Without a decimator it is 39
        // itself.
        charge = filter->GetRequiredInputLength(kSettling);
    }
    rbwFilter.Apply(rbwTaps, static_cast<float>(rate), static_cast<float>(bandwidth), kRBWTaps);
    decimation = d;
    stageCount = d >= 2 ? stages : 0;
    decimationFilter = std::move(filter);
    preChargeLength = charge;
    preCharge = charge;
    outputRate = rate;
    return 0;
}

int SWZeroSpan::Init(std::int64_t& preCharge, double& span, double& outputRate, double bandwidth,
                     std::int64_t upstreamDecimation, double inputRate) {
    Init(preCharge, outputRate, bandwidth, upstreamDecimation, inputRate);
    // With the default limits 40 and 50, an output rate of 12.5 gives a span of 40 * 12.5 / 50 =
    // 10.
    span = maxSpan * outputRate / maxFrequency;
    return 0;
}

int SWZeroSpan::GetRequiredInputLength(int n) const {
    // The limit is tested by subtraction because n + 39 could itself overflow. Without a
    // decimator, 100 settled outputs need 139 inputs.
    const int settledInput = n > INT_MAX - kSettling ? INT_MAX : n + kSettling;
    return decimationFilter ? decimationFilter->GetRequiredInputLength(settledInput) : settledInput;
}

void SWZeroSpan::Magnitude(VecReal32& out, const VecCplx32& in, PowerUnit unit) {
    if (unit == PowerUnitInLinear) {
        DSPUtils::Mag(out, in);
        return;
    }
    // The dBm path needs the volts first and keeps them in the scratch member. A magnitude of 0.1
    // V becomes 20 log10(0.1) + 10 = -10 dBm.
    DSPUtils::Mag(magnitude, in);
    UnitConversion::PeakVolt2dBm(out, magnitude);
}

void SWZeroSpan::Apply(VecReal32& out, VecCplx32& in, PowerUnit unit) { Magnitude(out, in, unit); }

void SWZeroSpan::ApplyRBW(VecReal32& out, VecCplx32& in, PowerUnit unit) {
    const VecCplx32* source = &in;
    if (decimationFilter) {
        // Clears what the previous block left in the decimator; otherwise its tail would leak into
        // the start of this trace.
        decimationFilter->Flush();
        decimationFilter->Apply(decimated, in);
        source = &decimated;
    }
    // The first L samples of the block's convolution with the RBW taps: the
    // samples before the block count as 0.
    firFilter.Apply(filtered, rbwTaps, *source, false);
    if (settlingRemoval) {
        // The first 39 outputs were computed with zeros standing in for samples before the block,
        // so they show the filter filling up. From 1000 filtered samples 961 remain; 39 or fewer
        // leave an empty trace.
        const int settled = filtered.GetSize() - kSettling;
        if (settled > 0) {
            filtered.Truncate(kSettling, settled);
        } else {
            filtered.Resize(0);
        }
    }
    Magnitude(out, filtered, unit);
}

// The single-precision 0.4 is slightly above 0.4, so a maximum frequency of 50 gives a little more
// than 20. Comparing the result with exactly 20 would fail.
double SWZeroSpan::GetMaxRBW() const { return maxFrequency * static_cast<double>(0.4f); }

double SWZeroSpan::GetMaxRBW(double sampleRate) { return RBWFilter::GetMaxRBW(sampleRate); }

double SWZeroSpan::GetMaxRBW(double sampleRate, double maxRate) { return RBWFilter::GetMaxRBW(sampleRate, maxRate); }

int SWZeroSpan::GetDecimationFactor(std::int64_t& factor, double& outputRate, double inputRate, double bandwidth) {
    RBWFilter::GetDecimationFactor(factor, outputRate, inputRate, bandwidth);
    return 0;
}

int SWZeroSpan::GetDecimationFactor(std::int64_t& factor, double& span, double& outputRate, double inputRate,
                                    double bandwidth, double maxSpan) {
    RBWFilter::GetDecimationFactor(factor, outputRate, inputRate, bandwidth);
    // Divides by the input rate, whereas Init divides by maxFrequency; the two spans agree when
    // those rates are equal.
    span = maxSpan * outputRate / inputRate;
    return 0;
}

}  // namespace DSPL
