#include "api/consumers/LumoProcessingEngine.h"

#include "meascore/LumoProcessing.h"

namespace VYX_API {

void LumoProcessingEngine::GetSettings(int& numTdPts, double& fftTimeSpanSec) {
  numTdPts = 0;
  fftTimeSpanSec = 0.0;
  DSPL::LumoProcessing* engine = Bound();
  if (engine == nullptr) return;
  int numFdPts = 0, fftPerFrame = 0, bitmapWidth = 0, bitmapHeight = 0, traceLength = 0;
  double fftTime = 0.0, actualRBW = 0.0;
  DSPL::LumoProcessing::AcqIntervalTypes intervalType = DSPL::LumoProcessing::Contiguous;
  float decayFactor = 0.0f;
  bool enableSpectrum = false, enableSpectrogram = false;
  engine->GetSettings(numTdPts, numFdPts, fftPerFrame, fftTime, fftTimeSpanSec, intervalType, decayFactor, actualRBW,
                      bitmapWidth, bitmapHeight, traceLength, enableSpectrum, enableSpectrogram);
}

double LumoProcessingEngine::GetDynamicFFtInterval() {
  DSPL::LumoProcessing* engine = Bound();
  return engine != nullptr ? engine->GetDynamicFFtInterval() : 0.0;
}

void LumoProcessingEngine::Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
                                 unsigned int status) {
  if (DSPL::LumoProcessing* engine = Bound()) engine->Apply(samples, timeStamp, triggered, secondsBuffered, status);
}

bool LumoProcessingEngine::IsFrameBufferAvailable() {
  DSPL::LumoProcessing* engine = Bound();
  return engine != nullptr && engine->IsFrameBufferAvailable();
}

}  // namespace VYX_API
