#pragma once
/* Plain C functions of the measurement library for programs that draw the
 * Lumo display: density scaling, mapping of density and hit values to the
 * 16-bit colour-table range, bitmap resizing and a synthetic spectrogram.
 * No component of the instrument software calls them.
 *
 * Pointers are the caller's arrays of at least `length` elements.  A
 * negative or zero length, or a null array, does nothing.
 *
 * Threads: MapDensityDataToColorRange, StretchBitmap and Destroy share the
 * library's work memory and must not run concurrently with each other;
 * NormalizeDensity, MapHitDataToColorRange and SimulateLumoOgramTraces
 * touch only their arguments. */
#include "meascore/MeasCoreExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* data[i] *= factor, in place. */
MEASCORE_EXPORT void NormalizeDensity(float factor, float* data, int length);

/* dst[i] = (src[i] - low) / (high - low) scaled to 0 .. 65535 (times 65536,
 * rounded to nearest, saturated): low and below give 0, high and above
 * 65535.  Uses the library's work vector (not reentrant). */
MEASCORE_EXPORT void MapDensityDataToColorRange(const float* src, float low, float high, unsigned short* dst,
                                                int length);

/* low and high are fractions of full scale (0 .. 1; values outside are
 * taken as 0 or 1): L = low x 65535 and D = (high - low) x 65535, truncated
 * (D = 1 when that is 0); dst[i] = max(src[i] - L, 0) / D x 65536, rounded
 * to nearest and saturated to 65535. */
MEASCORE_EXPORT void MapHitDataToColorRange(const unsigned short* src, float low, float high, unsigned short* dst,
                                            int length);

/* Resamples a region of a one-channel 8-bit image into a region of
 * another: source image, width, height and row step in bytes, source region
 * (x, y, width, height), destination image and row step, destination region
 * (x, y, width, height), x and y factors, two unused doubles, x and y shift,
 * interpolation (1 nearest neighbour, 2 bilinear).  The work buffer is kept
 * between calls until Destroy. */
MEASCORE_EXPORT void StretchBitmap(const unsigned char* src, int srcWidth, int srcHeight, int srcStep, int srcRoiX,
                                   int srcRoiY, int srcRoiWidth, int srcRoiHeight, unsigned char* dst, int dstStep,
                                   int dstRoiX, int dstRoiY, int dstRoiWidth, int dstRoiHeight, double xFactor,
                                   double yFactor, double unused1, double unused2, double xShift, double yShift,
                                   int interpolation);

/* Releases the work vector and the resize work buffer; the functions stay
 * usable (they allocate again). */
MEASCORE_EXPORT void Destroy(void);

/* Fills buffers[0 .. numBuffers - 1] with new arrays of bufferLength int16
 * (zeroed, allocated with malloc: the caller releases each with free), each
 * holding linesPerBuffer lines of `points` values: 20 x scale x
 * log10(|sin(x)|) times 65536, saturated, over a ramp of 10 pi whose notch
 * moves one point per line, back and forth across the line.  A request whose
 * lines do not fit (linesPerBuffer x points > bufferLength), a negative count
 * or a failed allocation sets every entry to null and allocates nothing. */
MEASCORE_EXPORT void SimulateLumoOgramTraces(short** buffers, int numBuffers, int bufferLength, int linesPerBuffer,
                                             int points, float scale);

#ifdef __cplusplus
}
#endif
