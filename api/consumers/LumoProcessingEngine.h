#pragma once
// The Lumo consumer's view (LumoEngine) of the measurement library's
// persistence-spectrum engine.  The consumer owns one for its life and
// points it at the device manager's engine at every start, so the pointer
// the client's ready poll reads never dangles.
//
// The engine itself takes no lock.  With an engine lock bound (the device
// manager's), every call that reads or changes the engine's set-up (the
// settings, the FFT interval, Apply) holds it, so that the client's thread
// may configure, reset and read the engine under the same lock while the
// consumer's worker runs; the frame-buffer test stays lock-free.
#include <atomic>
#include <mutex>

#include "api/consumers/LumoEngine.h"
#include "devices/common/DeviceExport.h"

namespace DSPL {
class LumoProcessing;
}

namespace VYX_API {

class DEVICE_EXPORT LumoProcessingEngine : public LumoEngine {
 public:
  // engine, engineLock: not owned; engineLock may be null (no other thread
  // touches the engine).  Bound before the worker starts.
  void Bind(DSPL::LumoProcessing* engine, std::mutex* engineLock = nullptr) {
    m_lock.store(engineLock, std::memory_order_release);
    m_engine.store(engine, std::memory_order_release);
  }
  DSPL::LumoProcessing* Bound() const { return m_engine.load(std::memory_order_acquire); }

  void GetSettings(int& numTdPts, double& fftTimeSpanSec) override;
  double GetDynamicFFtInterval() override;
  void Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
             unsigned int status) override;
  void ApplyThenGetSettings(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
                            unsigned int status, bool withInterval, int& numTdPts, double& fftTimeSpanSec,
                            double& interval) override;
  bool IsFrameBufferAvailable() override;

 private:
  // A lock on the bound engine lock, or none.
  std::unique_lock<std::mutex> Hold() const;
  // GetSettings of a bound engine, its lock held.
  static void ReadSettings(DSPL::LumoProcessing& engine, int& numTdPts, double& fftTimeSpanSec);

  std::atomic<DSPL::LumoProcessing*> m_engine{nullptr};
  std::atomic<std::mutex*> m_lock{nullptr};
};

}  // namespace VYX_API
