/*
 * Gives managed callers read access to the frame buffer of a Lumo engine without owning it.
 * SetLumoProcessing stores the engine binding, GetFrameBuffer stores the buffer pointer, and the
 * header getters and data methods then read through Buffer or SogramBuffer. These check the stored
 * pointer against the binding again at each read, so a stale pointer is not followed. The data
 * methods copy, so what they deliver stays valid after the engine moves on to another frame.
 */
#include "meascore/managed/LumoFrameBuffer.h"

#include <algorithm>
#include <string>

#include "meascore/managed/LumoProcessingDSP.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::Helper;

LumoFrameBuffer::~LumoFrameBuffer() { Dispose(); }

void LumoFrameBuffer::Dispose() {
    if (m_disposed) return;
    m_lumo = nullptr;
    m_buffer = nullptr;
    m_disposed = true;
}

// Drops the buffer taken from the previous binding, so GetFrameBuffer must be called again even if
// the same binding is set.
void LumoFrameBuffer::SetLumoProcessing(LumoProcessingDSP* lumo) {
    if (m_disposed) return;
    m_lumo = lumo;
    m_buffer = nullptr;
}

// Overwrites the stored pointer on failure too, so after a false result the getters return zeros
// and not values of an earlier frame.
bool LumoFrameBuffer::GetFrameBuffer() {
    if (m_disposed) return false;
    m_buffer = m_lumo ? m_lumo->GetFrameBuffer() : nullptr;
    return m_buffer != nullptr;
}

// The pointer is compared with the one the binding returns now, before anything is read through
// it. If the binding has lost its engine it returns null, which differs from m_buffer, and the
// view counts as empty. This calls into m_lumo, so the binding must still be alive.
const DSPL::LumoFrameBuffer* LumoFrameBuffer::Buffer() const {
    if (m_disposed || !m_buffer || !m_lumo || m_lumo->GetFrameBuffer() != m_buffer) return nullptr;
    return m_buffer;
}

const DSPL::LumoFrameBuffer* LumoFrameBuffer::SogramBuffer() const {
    const DSPL::LumoFrameBuffer* fb = Buffer();
    return fb && fb->EnableSpectrogram ? fb : nullptr;
}

// ---- header ---------------------------------------------------------------------------
std::int32_t LumoFrameBuffer::FFtPerFrame() const { return Field(&DSPL::LumoFrameBuffer::FFtPerFrame); }
// Field looks the buffer up again for each getter, so a zero can mean either a zero in the header
// or no buffer. Callers who must tell these apart can use the result of a data method such as
// GetSpectrumBitmap.
std::int64_t LumoFrameBuffer::FFtCount() const { return Field(&DSPL::LumoFrameBuffer::FFtCount); }
std::int64_t LumoFrameBuffer::FrameCount() const { return Field(&DSPL::LumoFrameBuffer::FrameCount); }
double LumoFrameBuffer::TimeStamp() const { return Field(&DSPL::LumoFrameBuffer::TimeStamp); }
std::uint32_t LumoFrameBuffer::AcqDataStatus() const { return Field(&DSPL::LumoFrameBuffer::AcqDataStatus); }
double LumoFrameBuffer::MinSignalDuration() const { return Field(&DSPL::LumoFrameBuffer::MinSignalDuration); }
bool LumoFrameBuffer::MinSignalDurationOutOfRange() const {
    return Field(&DSPL::LumoFrameBuffer::MinSignalDurationOutOfRange);
}
std::int32_t LumoFrameBuffer::SpectrumBitmapWidth() const { return Field(&DSPL::LumoFrameBuffer::SpectrumBitmapWidth); }
std::int32_t LumoFrameBuffer::SpectrumBitmapHeight() const {
    return Field(&DSPL::LumoFrameBuffer::SpectrumBitmapHeight);
}
std::int32_t LumoFrameBuffer::SpectrumBitmapSize() const { return Field(&DSPL::LumoFrameBuffer::SpectrumBitmapSize); }
std::int32_t LumoFrameBuffer::SpectrumTraceLength() const { return Field(&DSPL::LumoFrameBuffer::SpectrumTraceLength); }
std::int32_t LumoFrameBuffer::NumSpectrumTraces() const { return Field(&DSPL::LumoFrameBuffer::NumSpectrumTraces); }
bool LumoFrameBuffer::EnableSpectrum() const { return Field(&DSPL::LumoFrameBuffer::EnableSpectrum); }
bool LumoFrameBuffer::EnableSpectrogram() const { return Field(&DSPL::LumoFrameBuffer::EnableSpectrogram); }
std::int32_t LumoFrameBuffer::SogramBitmapNumValidLines() const {
    return Field(&DSPL::LumoFrameBuffer::SogramBitmapNumValidLines);
}
std::int32_t LumoFrameBuffer::SogramBitmapWidth() const { return Field(&DSPL::LumoFrameBuffer::SogramBitmapWidth); }
std::int32_t LumoFrameBuffer::SogramBitmapHeight() const { return Field(&DSPL::LumoFrameBuffer::SogramBitmapHeight); }
std::int32_t LumoFrameBuffer::SogramBitmapSize() const { return Field(&DSPL::LumoFrameBuffer::SogramBitmapSize); }

// ---- data -----------------------------------------------------------------------------
bool LumoFrameBuffer::GetSpectrumBitmap(FloatArray* bitmap) {
    const DSPL::LumoFrameBuffer* fb = Buffer();
    // The caller's array is left as it was when false is returned.
    if (!fb) return false;
    Helper::CopyFloat(fb->SpectrumBitmap, bitmap);
    return true;
}

bool LumoFrameBuffer::GetSpectrumTrace(int traceIndex, FloatArray* trace) {
    // Tested before the buffer is looked up, so a bad index throws even when no frame is held. It
    // also guards the array access below.
    if (traceIndex < 0 || traceIndex >= DSPL::LumoFrameBuffer::NumTraces)
        throw System::ArgumentOutOfRangeException("LumoFrameBuffer.GetSpectrumTrace - invalid trace index " +
                                                  std::to_string(traceIndex));
    const DSPL::LumoFrameBuffer* fb = Buffer();
    if (!fb) return false;
    Helper::CopyFloat(fb->SpectrumTraces[traceIndex], trace);
    return true;
}

System::Array<unsigned char> LumoFrameBuffer::GetSogramBitmap() {
    const DSPL::LumoFrameBuffer* fb = SogramBuffer();
    // A frame with the spectrogram enabled but no bitmap block also gives an empty array.
    if (!fb || !fb->SogramBitmap) return System::Array<unsigned char>();
    // Never beyond the block, whatever the header says.
    const int n = std::max(0, std::min(fb->SogramBitmapSize, fb->SogramBitmapAllocatedSize));
    // With 4000 in the header and 3000 allocated, n is 3000; if either is negative, n is 0, so
    // neither the array nor the copy gets a negative length.
    System::Array<unsigned char> bitmap(n);
    DSPL::TargetLib::Copy_8u(fb->SogramBitmap, bitmap.Data(), n);
    return bitmap;
}

bool LumoFrameBuffer::GetSogramBitmapTimestamp(DoubleArray* timestamps) {
    const DSPL::LumoFrameBuffer* fb = SogramBuffer();
    if (!fb) return false;
    Helper::CopyDouble(fb->SogramBitmapTimestamps, timestamps);
    return true;
}

bool LumoFrameBuffer::GetSogramBitmapContainTrigger(ShortArray* triggers) {
    const DSPL::LumoFrameBuffer* fb = SogramBuffer();
    if (!fb) return false;
    Helper::CopyShort(fb->SogramBitmapContainTrigger, triggers);
    return true;
}

}  // namespace Quvenne::RF::Talsen::MeasCore
