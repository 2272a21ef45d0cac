/*
 * Folds successive spectra into an accumulator the caller owns. No state is kept between calls, so
 * the restart flag alone decides whether a spectrum seeds acc or extends it.
 */
#include "meascore/SpectrumAccumulator.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

void RequireSameLength(const VecReal32& acc, const VecReal32& in) {
    if (acc.GetSize() != in.GetSize())
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "spectrum length differs from the first acquisition's",
                            __FILE__, __LINE__);
}

}  // namespace

void SpectrumAccumulator::Sum(VecReal32& acc, const VecReal32& in, bool restart) {
    // A restart skips the length check, because the copy gives acc its length.
    if (restart) {
        acc = in;
        return;
    }
    RequireSameLength(acc, in);
    acc += in;
}

void SpectrumAccumulator::Peak(VecReal32& acc, const VecReal32& in, bool restart) {
    if (restart) {
        acc = in;
        return;
    }
    RequireSameLength(acc, in);
    MathUtils::MaxVectorPairs(acc, acc, in);
}

}  // namespace DSPL
