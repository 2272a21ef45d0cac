#pragma once
// What the Lumo consumer needs of the persistence-spectrum engine: the record
// length and its duration, the FFT interval the processing sustains, one
// record at a time, and whether a completed frame waits for the reader.  The
// device manager's engine (DSPL::LumoProcessing) is reached through
// LumoProcessingEngine; tests put a recording stand-in here.
#include "devices/common/DsplForward.h"

namespace VYX_API {

class LumoEngine {
 public:
  virtual ~LumoEngine() = default;
  // numTdPts: samples per record; fftTimeSpanSec: numTdPts / sample rate.
  virtual void GetSettings(int& numTdPts, double& fftTimeSpanSec) = 0;
  // Seconds between the starts of consecutive records.
  virtual double GetDynamicFFtInterval() = 0;
  // samples: the record scaled to +-1.0 (at least numTdPts values; the
  // engine may change them); timeStamp: instrument ticks of the first
  // sample; secondsBuffered: data still waiting in the consumer; status: OR
  // of the frame status words.
  virtual void Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
                     unsigned int status) = 0;
  // Apply, then GetSettings and (with withInterval) GetDynamicFFtInterval
  // for the record after it; an engine that serialises its calls against
  // another thread does all of it in one hold.  Nothing is read when Apply
  // throws.
  virtual void ApplyThenGetSettings(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
                                    unsigned int status, bool withInterval, int& numTdPts, double& fftTimeSpanSec,
                                    double& interval) {
    Apply(samples, timeStamp, triggered, secondsBuffered, status);
    GetSettings(numTdPts, fftTimeSpanSec);
    interval = withInterval ? GetDynamicFFtInterval() : 0.0;
  }
  // Called from the client's thread.
  virtual bool IsFrameBufferAvailable() = 0;
};

}  // namespace VYX_API
