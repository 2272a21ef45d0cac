#pragma once
// Algorithm hint of the transforms and other prepared kernels: what the
// kernel set-up should favour.  Handed unchanged to the kernels.
namespace DSPL {

enum DSPLAlgorithm : int {
    DSPLAlgNoHint = 0,    // no preference (cheapest preparation)
    DSPLAlgFast = 1,      // fastest algorithm
    DSPLAlgAccurate = 2,  // most accurate algorithm (the default)
};

}  // namespace DSPL
