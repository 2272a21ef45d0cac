#pragma once
// The processing half of the VNA swept controller: turns the two captures of
// a frequency point (reference channel 0, reflection channel 1) into the
// point's raw reflection coefficient on the controller's process thread.
// Each capture's tone phasor is a single-bin transform at the tone of its
// measurement configuration, over the samples both records have, after the
// sweep's window; their ratio is turned back by the tone's phase advance
// over the time between the two captures.
//
// Statuses of a result: 3004 for a malformed acquisition (no measurement
// configuration, a channel missing, records the estimate cannot use), 9000
// for a capture with ADC overrange (status bit 0), 9001 for an oscillator
// unlock (bits 1 to 3), 303 for missing frames (bit 5).
#include <cstdint>

#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/AcquisitionWindow.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/SweptProcessorBase.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNAResult.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DEVICE_EXPORT VNASweptProcessor : public SweptProcessorBase<VNAControllerAcquisitionConfig, VNAResult> {
 public:
  static constexpr ReturnStatus kAdcOverrange = 9000;
  static constexpr ReturnStatus kOscillatorUnlock = 9001;
  // Footer status bits a capture is judged by.
  static constexpr std::uint16_t kOverrangeBit = 0x0001;
  static constexpr std::uint16_t kUnlockBits = 0x000E;
  static constexpr std::uint16_t kMissingFramesBit = 0x0020;

  // manager: the device manager (not owned; outlives the processor).
  explicit VNASweptProcessor(DataManagerBase& manager);
  ~VNASweptProcessor() override;

  // The reflection coefficient of data's two captures into result (with the
  // requested and tracking-generator frequencies and the captures' flags);
  // the records may be weighted and cut in place.
  ReturnStatus ProcessResult(const VNAControllerAcquisitionConfig& config, SweptAcquisitionData& data,
                             VNAResult& result) override;
  // Frees the window; 0.
  ReturnStatus ReleaseBuffers() override;

  // The window as it stands (for tests).
  const AcquisitionWindow<DSPL::VecReal32>& Window() const { return m_window; }

  // The status a capture's footer flags give: 9000, 9001, 303 or 0.
  static ReturnStatus CaptureStatus(std::uint16_t statusFlags);

 private:
  AcquisitionWindow<DSPL::VecReal32> m_window;
};

}  // namespace VYX_API
