#pragma once
// Complex Fourier transform of one fixed power-of-two length (2^order),
// single or double precision, prepared once at construction.
//
// The single-precision operations need an object made for single precision,
// the double-precision ones one made for double precision, and every input
// must hold exactly 2^order samples: anything else raises DSPLException
// 10002.  An order outside 0 .. 30, a flag outside 1, 2, 4, 8 or an unknown
// hint is refused at construction with 10002.  A copy prepares its own
// set-up.  One thread at a time per object.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/DSPLAlgorithm.h"
#include "sigcore/dsp/FFTFixed.h"
#include "sigcore/dsp/FftScaleFlag.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

namespace DSPL {

class SIGCORE_EXPORT FFT {
public:
    // doublePrecision selects Cplx64 data; scale flag 2, hint 2.
    FFT(int order, bool doublePrecision);
    FFT(int order, FftScaleFlag scaleFlag, DSPLAlgorithm hint, bool doublePrecision);
    ~FFT();

    // out is resized to the size of in.
    void Forward(VecCplx32& out, const VecCplx32& in);
    void Inverse(VecCplx32& out, const VecCplx32& in);
    void Forward(VecCplx32& data);
    void Inverse(VecCplx32& data);
    void Forward(VecCplx64& out, const VecCplx64& in);
    void Inverse(VecCplx64& out, const VecCplx64& in);
    void Forward(VecCplx64& data);
    void Inverse(VecCplx64& data);

    int GetOrder() const { return m_order; }
    int GetLength() const { return m_length; }

private:
    int m_order;
    int m_length;
    bool m_doublePrecision;
    FftScaleFlag m_scaleFlag;
    DSPLAlgorithm m_hint;
    FFTFixed m_transform;
};

}  // namespace DSPL
