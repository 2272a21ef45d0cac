/*
 * Replaces the work block, freeing the old one first, so a failed allocation leaves zero bytes.
 */
#include "sigcore/dsp/FFTWorkBuffer.h"

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

void FFTWorkBuffer::Grow(int bytes) {
    m_data.reset();
    m_bytes = 0;
    m_data.reset(TargetLibFFT::Malloc_8u(bytes));
    if (!m_data) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    m_bytes = bytes;
}

}  // namespace DSPL
