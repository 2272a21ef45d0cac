#pragma once
// The Lumo consumer's view (LumoEngine) of the measurement library's
// persistence-spectrum engine.  The consumer owns one for its life and
// points it at the device manager's engine at every start, so the pointer
// the client's ready poll reads never dangles.
#include <atomic>

#include "api/consumers/LumoEngine.h"
#include "devices/common/DeviceExport.h"

namespace DSPL {
class LumoProcessing;
}

namespace VYX_API {

class DEVICE_EXPORT LumoProcessingEngine : public LumoEngine {
 public:
  // engine: not owned.
  void Bind(DSPL::LumoProcessing* engine) { m_engine.store(engine, std::memory_order_release); }
  DSPL::LumoProcessing* Bound() const { return m_engine.load(std::memory_order_acquire); }

  void GetSettings(int& numTdPts, double& fftTimeSpanSec) override;
  double GetDynamicFFtInterval() override;
  void Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double secondsBuffered,
             unsigned int status) override;
  bool IsFrameBufferAvailable() override;

 private:
  std::atomic<DSPL::LumoProcessing*> m_engine{nullptr};
};

}  // namespace VYX_API
