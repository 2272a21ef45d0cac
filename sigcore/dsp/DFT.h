#pragma once
// Complex single-precision Fourier transform of one fixed length of any
// size, prepared once at construction with scale flag 2 (inverse divided by
// N) and hint 2.
//
// Every input must hold exactly the prepared length (else DSPLException
// 10002); a length below 1 is refused at construction with 10002.  A copy
// prepares its own set-up.  One thread at a time per object.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FFTFixed.h"
#include "sigcore/infra/VecCplx32.h"

namespace DSPL {

class SIGCORE_EXPORT DFT {
public:
    explicit DFT(int length);
    ~DFT();

    // out is resized to the size of in.
    void Forward(VecCplx32& out, const VecCplx32& in);
    void Inverse(VecCplx32& out, const VecCplx32& in);
    void Forward(VecCplx32& data);
    void Inverse(VecCplx32& data);

    int GetLength() const { return m_length; }

private:
    int m_length;
    FFTFixed m_transform;
};

}  // namespace DSPL
