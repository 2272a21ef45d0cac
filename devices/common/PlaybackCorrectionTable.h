#pragma once
// The channel-correction record of a recording opened for playback: the
// recording's frequency, amplitude and phase tables (three VecReal32 of equal
// length), a bool and four float64 values from its channel-correction and
// data-format items. The device manager fills it, the playback channel
// correction reads it. Its definition needs the signal-processing vectors and
// arrives with them; until then the record is only declared.

namespace VYX_API {

struct PlaybackCorrectionTable;

}  // namespace VYX_API
