#pragma once
// The channel-correction record of a recording opened for playback, embedded
// in the calibration engine (CalibrationBase slot 14 hands out its address).
// The device manager fills it from the recording's header when the recording
// is opened; the playback channel correction reads it.  The three tables have
// equal length, one value per correction point.

#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

struct PlaybackCorrectionTable {
  DSPL::VecReal32 frequencyTable;  // the recording's Frequency_Table item
  DSPL::VecReal32 amplitudeTable;  // its Amplitude_Table item
  DSPL::VecReal32 phaseTable;      // its Phase_Table item
  bool rfCorrection = false;       // true: an RF correction, false: an IF correction
  alignas(8) double frequencyHz = 0.0;        // RF centre minus the IF offset
  alignas(8) double ifOffsetHz = 0.0;         // IF centre - 28 MHz for an IF correction, 0 for an RF one
  alignas(8) double halfSampleRateHz = 0.0;   // half the recording's sample rate
  alignas(8) double bandwidthHz = 0.0;        // the recording's bandwidth
};

}  // namespace VYX_API
