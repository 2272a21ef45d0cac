/*
 * Turns an order into a length of 2^order and hands every transform to one FFTFixed member,
 * passing true for forward and false for inverse. The one-argument forms pass the same vector as
 * input and output. Length and precision are checked in FFTFixed on each call, not here.
 */
#include "sigcore/dsp/FFT.h"

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

int LengthOfOrder(int order) {
    // Tested before the shift because 1 << 31 does not fit a positive int; order 30 gives
    // 1073741824 and order 0 gives 1.
    if (order < 0 || order > 30) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    return 1 << order;
}

}  // namespace

FFT::FFT(int order, bool doublePrecision) : FFT(order, FftScaleInvByN, DSPLAlgAccurate, doublePrecision) {}

// Members initialise in declaration order, so a bad order throws before m_transform is built from
// m_length.
FFT::FFT(int order, FftScaleFlag scaleFlag, DSPLAlgorithm hint, bool doublePrecision)
    : m_order(order),
      m_length(LengthOfOrder(order)),
      m_doublePrecision(doublePrecision),
      m_scaleFlag(scaleFlag),
      m_hint(hint),
      m_transform(m_length, doublePrecision, scaleFlag, hint) {}

FFT::~FFT() = default;

void FFT::Forward(VecCplx32& out, const VecCplx32& in) { m_transform.Run(out, in, true); }
void FFT::Inverse(VecCplx32& out, const VecCplx32& in) { m_transform.Run(out, in, false); }
void FFT::Forward(VecCplx32& data) { m_transform.Run(data, data, true); }
void FFT::Inverse(VecCplx32& data) { m_transform.Run(data, data, false); }
void FFT::Forward(VecCplx64& out, const VecCplx64& in) { m_transform.Run(out, in, true); }
void FFT::Inverse(VecCplx64& out, const VecCplx64& in) { m_transform.Run(out, in, false); }
void FFT::Forward(VecCplx64& data) { m_transform.Run(data, data, true); }
void FFT::Inverse(VecCplx64& data) { m_transform.Run(data, data, false); }

}  // namespace DSPL
