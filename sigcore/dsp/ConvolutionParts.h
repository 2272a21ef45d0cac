#pragma once
// Internal helper of DSPUtils and FIRFilter (not for callers): the complex
// linear convolution of two sequences held as real and imaginary parts, by
// four real convolutions.  Both the complex Conv and the block filter's
// complex-taps form run through it, so they give the same bits.
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/VecPrimitives.h"

namespace DSPL::Detail {

struct ConvolutionParts {
    // re = ar*br - ai*bi, im = ar*bi + ai*br (each |a| + |b| - 1 points, empty
    // when an operand is); cross is scratch.  re and im must be none of the
    // operands.
    template <typename VR>
    static void Apply(VR& re, VR& im, const VR& ar, const VR& ai, const VR& br, const VR& bi, VR& cross) {
        using P = VecPrimitives<VR>;
        DSPUtils::Conv(re, ar, br);
        DSPUtils::Conv(cross, ai, bi);
        P::Sub(cross.GetPtr(0), re.GetPtr(0), re.GetSize());
        DSPUtils::Conv(im, ar, bi);
        DSPUtils::Conv(cross, ai, br);
        P::Add(cross.GetPtr(0), im.GetPtr(0), im.GetSize());
    }
};

}  // namespace DSPL::Detail
