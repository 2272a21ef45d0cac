#pragma once
// Builds and combines single complex pairs; every function exists for Cplx32
// (float results) and Cplx64 (double results).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT Complex {
public:
    static Cplx32 Cplx(const float& re, const float& im);
    static Cplx64 Cplx(const double& re, const double& im);
    // Unit phasor {cos angle, sin angle}, angle in radians; the float form
    // computes in double precision and rounds.
    static Cplx32 Cplx(const float& angle);
    static Cplx64 Cplx(const double& angle);

    static Cplx64 ToCplx64(Cplx32 z);
    static Cplx32 ToCplx32(Cplx64 z);

    static Cplx32 Conj(const Cplx32& z);
    static Cplx64 Conj(const Cplx64& z);
    // a * conj(b)
    static Cplx32 MulConj(const Cplx32& a, const Cplx32& b);
    static Cplx64 MulConj(const Cplx64& a, const Cplx64& b);
    static float Mag(const Cplx32& z);
    static double Mag(const Cplx64& z);
    static float MagSqr(const Cplx32& z);
    static double MagSqr(const Cplx64& z);
    // atan2(im, re) in radians; the float form computes in double precision.
    static float Phase(const Cplx32& z);
    static double Phase(const Cplx64& z);
    // 1 / z without a check for zero (z = 0 gives non-finite values).
    static Cplx32 Recip(const Cplx32& z);
    static Cplx64 Recip(const Cplx64& z);
};

}  // namespace DSPL
