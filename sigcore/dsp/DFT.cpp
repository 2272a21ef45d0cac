/*
 * Runs one transform prepared at construction; the last argument of Run picks the direction, true
 * for forward.
 */
#include "sigcore/dsp/DFT.h"

namespace DSPL {

DFT::DFT(int length) : m_length(length), m_transform(length, false, FftScaleInvByN, DSPLAlgAccurate) {}

DFT::~DFT() = default;

void DFT::Forward(VecCplx32& out, const VecCplx32& in) { m_transform.Run(out, in, true); }
void DFT::Inverse(VecCplx32& out, const VecCplx32& in) { m_transform.Run(out, in, false); }
// Source and destination are the same vector, so the spectrum replaces the samples.
void DFT::Forward(VecCplx32& data) { m_transform.Run(data, data, true); }
void DFT::Inverse(VecCplx32& data) { m_transform.Run(data, data, false); }

}  // namespace DSPL
