#pragma once
// The processing half of the IQ swept controller: turns each completed swept
// IQ acquisition into an IQResult on the controller's process thread.  The
// ADC samples of the reference channel are down-converted and decimated for
// the point's IQ bandwidth (DecimatingDigitalSource), equalised by the
// point's channel-correction filter when it is enabled, cut to the record
// length, and stamped with the trigger and first-sample time stamps and the
// acquisition-status word of the IQ block path.
//
// Every result is filtered from a fresh filter state, as the shared filter
// asks of a new acquisition: the state is kept (its taps and set-up reused
// while they do not change) but its history cleared, so one point's samples
// never reach the next point's record.
//
// The filter state and the scratch vector are the process thread's.
#include <memory>

#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/IQControllerAcquisitionConfig.h"
#include "api/swept/IQResult.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/SweptProcessorBase.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecCplx32.h"

namespace DSPL {
class SFIRFilter;
}

namespace VYX_API {

class IQMeasurementConfig;
struct SweptChannelRecord;

class DEVICE_EXPORT IQSweptProcessor : public SweptProcessorBase<IQControllerAcquisitionConfig, IQResult> {
 public:
  // manager: the device manager (not owned; outlives the processor).
  explicit IQSweptProcessor(DataManagerBase& manager);
  ~IQSweptProcessor() override;

  // 0; 3004 without a measurement configuration, with one that is not an
  // IQMeasurementConfig, without the channel record of key 0, without a
  // channel-correction filter, or for samples the digital source refuses.
  ReturnStatus ProcessResult(const IQControllerAcquisitionConfig& config, SweptAcquisitionData& data,
                             IQResult& result) override;
  // Nothing to free between runs: 0.
  ReturnStatus ReleaseBuffers() override { return noError; }

 private:
  // Steps from the channel record on: the result's samples, time stamps and
  // status word.
  ReturnStatus ProcessChannel(const IQControllerAcquisitionConfig& config, IQMeasurementConfig& measurement,
                              const SweptChannelRecord& record, IQResult& result);

  std::unique_ptr<DSPL::SFIRFilter> m_filterState;
  // The down-converted samples before the channel filter.
  DSPL::VecCplx32 m_intermediate;
};

}  // namespace VYX_API
