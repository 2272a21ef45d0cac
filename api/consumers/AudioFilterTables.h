#pragma once
// The coefficient tables of the audio demodulation chain (AudioDemodulator):
// the decimate-by-14 filter D14 of I and Q at 112 MHz, the stage-1 and
// stage-2 decimators S1 (by 25, at 8 MHz) and S2 (by 5, at 320 kHz), the
// channel filters C121, C101 (64 kHz), C81 and C3 (320 kHz), the audio
// filters A121 (64 kHz) and A151 (320 kHz; its first 121 coefficients are
// mode 0's audio filter at 64 kHz) and the final resamplers R2 (decimate by
// 2 at 64 kHz) and R10 (by 10 at 320 kHz).  D14, R2, R10 and C3 are fixed
// lists; the others are the designed tables of
// sigcore/dsp/design/AudioFilterDesign.cpp.  All are symmetric low-passes.
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

struct AudioFilterTable {
  const float* taps;
  int length;

  // The first `count` coefficients (all when count is negative or too large).
  DSPL::VecReal32 ToVector(int count = -1) const {
    const int n = (count < 0 || count > length) ? length : count;
    DSPL::VecReal32 v;
    v.Import(taps, n);
    return v;
  }
};

namespace AudioFilterTables {
DEVICE_EXPORT extern const AudioFilterTable D14;
DEVICE_EXPORT extern const AudioFilterTable S1;
DEVICE_EXPORT extern const AudioFilterTable S2;
DEVICE_EXPORT extern const AudioFilterTable C121;
DEVICE_EXPORT extern const AudioFilterTable C101;
DEVICE_EXPORT extern const AudioFilterTable C81;
DEVICE_EXPORT extern const AudioFilterTable C3;
DEVICE_EXPORT extern const AudioFilterTable A121;
DEVICE_EXPORT extern const AudioFilterTable A151;
DEVICE_EXPORT extern const AudioFilterTable R2;
DEVICE_EXPORT extern const AudioFilterTable R10;
// Mode 0's audio filter is A151 cut to this many coefficients.
inline constexpr int kMode0AudioTaps = 121;
}  // namespace AudioFilterTables

}  // namespace VYX_API
