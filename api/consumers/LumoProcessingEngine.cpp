/*
 * Forwards the consumer's calls to the bound measurement engine. Each call loads the engine
 * pointer once; without an engine, queries answer zero or false and records are dropped. Calls
 * that need the engine lock keep it in a local until they return or throw.
 */
#include "api/consumers/LumoProcessingEngine.h"

#include "meascore/LumoProcessing.h"

namespace VYX_API {

// With no mutex bound the returned lock owns nothing, so callers need no separate path.
std::unique_lock<std::mutex> LumoProcessingEngine::Hold() const {
  std::mutex* lock = m_lock.load(std::memory_order_acquire);
  return lock != nullptr ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

void LumoProcessingEngine::GetSettings(int& numTdPts, double& fftTimeSpanSec) {
  // Zeroed before the engine test: 0 points make the worker wait instead of taking a record.
  numTdPts = 0;
  fftTimeSpanSec = 0.0;
  DSPL::LumoProcessing* engine = Bound();
  if (engine == nullptr) return;
  const auto held = Hold();
  ReadSettings(*engine, numTdPts, fftTimeSpanSec);
}

// Takes no lock itself, since ApplyThenGetSettings calls it with the non-recursive mutex already
// held.
void LumoProcessingEngine::ReadSettings(DSPL::LumoProcessing& engine, int& numTdPts, double& fftTimeSpanSec) {
  int numFdPts = 0, fftPerFrame = 0, bitmapWidth = 0, bitmapHeight = 0, traceLength = 0;
  double fftTime = 0.0, actualRBW = 0.0;
  DSPL::LumoProcessing::AcqIntervalTypes intervalType = DSPL::LumoProcessing::Contiguous;
  float decayFactor = 0.0f;
  bool enableSpectrum = false, enableSpectrogram = false;
  engine.GetSettings(numTdPts, numFdPts, fftPerFrame, fftTime, fftTimeSpanSec, intervalType, decayFactor, actualRBW,
                     bitmapWidth, bitmapHeight, traceLength, enableSpectrum, enableSpectrogram);
}

double LumoProcessingEngine::GetDynamicFFtInterval() {
  DSPL::LumoProcessing* engine = Bound();
  if (engine == nullptr) return 0.0;
  const auto held = Hold();
  return engine->GetDynamicFFtInterval();
}

void LumoProcessingEngine::Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
                                 unsigned int status) {
  if (DSPL::LumoProcessing* engine = Bound()) {
    const auto held = Hold();
    engine->Apply(samples, timeStamp, triggered, secondsBuffered, status);
  }
}

void LumoProcessingEngine::ApplyThenGetSettings(DSPL::VecReal32& samples, double timeStamp, bool triggered,
                                                double secondsBuffered, unsigned int status, bool withInterval,
                                                int& numTdPts, double& fftTimeSpanSec, double& interval) {
  // Cleared first, so a throwing Apply leaves zeros here, not the previous record's settings.
  numTdPts = 0;
  fftTimeSpanSec = 0.0;
  interval = 0.0;
  DSPL::LumoProcessing* engine = Bound();
  if (engine == nullptr) return;
  const auto held = Hold();
  // Calls the engine directly; this class's own Apply would lock the held mutex again and
  // deadlock.
  engine->Apply(samples, timeStamp, triggered, secondsBuffered, status);
  ReadSettings(*engine, numTdPts, fftTimeSpanSec);
  if (withInterval) interval = engine->GetDynamicFFtInterval();
}

bool LumoProcessingEngine::IsFrameBufferAvailable() {
  DSPL::LumoProcessing* engine = Bound();
  return engine != nullptr && engine->IsFrameBufferAvailable();
}

}  // namespace VYX_API
