#pragma once
// The client's view of one Lumo frame as the device manager fills it
// (cDataManager::GetFrameBuffer): the frame's counters and scalars copied
// from the engine's frame buffer, and pointers into that buffer (bitmap,
// traces through the manager's table of three, spectrogram lines).  The
// exported LUMO_GetFrameBuffer hands the client's C record over unchanged,
// so the layout is the C interface's.  The pointers stay valid until the
// client frees the buffer (LUMO_FinishFrameBuffer) and the next frame is
// written.
#include <cstdint>

namespace VYX_API {

struct LumoFrameRecord {
  std::int32_t fftPerFrame;
  alignas(8) std::int64_t fftCount;
  alignas(8) std::int64_t frameCount;
  alignas(8) double timestamp;              // ticks of 112 MHz: the frame's first FFT
  std::uint32_t acqDataStatus;
  alignas(8) double minSignalDuration;      // seconds
  bool minSignalDurationOutOfRange;
  std::int32_t spectrumBitmapWidth;
  std::int32_t spectrumBitmapHeight;
  std::int32_t spectrumBitmapSize;
  std::int32_t spectrumTraceLength;
  std::int32_t numSpectrumTraces;
  bool spectrumEnabled;
  bool spectrogramEnabled;
  float* spectrumBitmap;         // [spectrumBitmapSize], row-major, top row first
  float** spectrumTraces;        // [numSpectrumTraces] pointers to [spectrumTraceLength] watts
  // Written only for a frame with the spectrogram enabled.
  std::int32_t sogramBitmapWidth;
  std::int32_t sogramBitmapHeight;
  std::int32_t sogramBitmapSize;
  std::int32_t sogramBitmapNumValidLines;
  std::uint8_t* sogramBitmap;    // [sogramBitmapSize], newest line first
  double* sogramBitmapTimestampArray;         // [sogramBitmapHeight] ticks
  std::int16_t* sogramBitmapContainTriggerArray;  // [sogramBitmapHeight] 1: triggered
};

}  // namespace VYX_API
