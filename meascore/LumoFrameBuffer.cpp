/*
 * Manages the raw spectrogram block of a frame snapshot: a request for a new size replaces the
 * block, and the destructor releases it.
 */
#include "meascore/LumoFrameBuffer.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/DSPLMalloc.h"

namespace DSPL {

LumoFrameBuffer::LumoFrameBuffer() = default;

LumoFrameBuffer::~LumoFrameBuffer() { ReleaseSogramBitmap(); }

void LumoFrameBuffer::ReleaseSogramBitmap() {
    DSPLMalloc::Delete(SogramBitmap);
    SogramBitmap = nullptr;
    SogramBitmapAllocatedSize = 0;
}

void LumoFrameBuffer::AllocateSogramBitmap(int size) {
    if (size < 0) throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid spectrogram bitmap size", __FILE__, __LINE__);
    // The pointer test matters for size 0, because the recorded size is also 0 while no block
    // exists.
    if (SogramBitmap && size == SogramBitmapAllocatedSize) return;
    ReleaseSogramBitmap();
    // One byte at least, so that a zero-sized bitmap still has a block.
    SogramBitmap = DSPLMalloc::MallocUInt8(size > 0 ? size : 1);
    if (!SogramBitmap) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    SogramBitmapAllocatedSize = size;
}

}  // namespace DSPL
