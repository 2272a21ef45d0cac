#pragma once
// Complex sample pairs of the signal-processing libraries.
//
// Plain aggregates with the real part first, so an array of them is an
// interleaved real/imaginary array as the primitive layer and the file
// formats expect.  They carry the export mark so that templates instantiated
// on them (the complex vectors) are visible to the other libraries.

#include "sigcore/SigCoreExport.h"

namespace DSPL {

struct SIGCORE_EXPORT Cplx16 {
    short re;
    short im;
};

struct SIGCORE_EXPORT Cplx32 {
    float re;
    float im;
};

struct SIGCORE_EXPORT Cplx64 {
    double re;
    double im;
};

static_assert(sizeof(Cplx16) == 4, "Cplx16 is two packed shorts");
static_assert(sizeof(Cplx32) == 8, "Cplx32 is two packed floats");
static_assert(sizeof(Cplx64) == 16, "Cplx64 is two packed doubles");

}  // namespace DSPL
