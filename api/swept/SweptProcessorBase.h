#pragma once
// The processing half of a swept controller: its process thread asks the
// processor for one result at a time (ProcessData), which waits for the swept
// consumer's next completed acquisition and turns it into a Result through
// the instance's ProcessResult (swept IQ: an IQ block; VNA: a reflection
// coefficient).  The step is the same for every instance; only ProcessResult
// and ReleaseBuffers are the instance's.
//
// Result must hold a ReturnStatus `status` and a std::uint16_t `statusFlags`
// (the OR of the acquisition's footer status flags), its first two fields.
//
// Runs on the controller's process thread only; the controller calls
// ReleaseBuffers when its acquisitions stop, with that thread idle.
#include <cstdint>
#include <memory>

#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/SweptConsumer.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

template <typename AcquisitionConfig, typename Result>
class SweptProcessorBase {
 public:
  // The status of a step that found no active run (or a consumer in error).
  static constexpr ReturnStatus kNotActive = 3014;

  // manager: the device manager (not owned; outlives the processor).
  explicit SweptProcessorBase(DataManagerBase& manager) : m_dataManager(&manager) {}
  SweptProcessorBase(const SweptProcessorBase&) = delete;
  SweptProcessorBase& operator=(const SweptProcessorBase&) = delete;

  /* 0 */ virtual ~SweptProcessorBase() = default;
  // Fills result from one complete acquisition; the status goes into the
  // result.  data belongs to the step, which deletes it afterwards (the
  // instance may change it in place).
  /* 1 */ virtual ReturnStatus ProcessResult(const AcquisitionConfig& config, SweptAcquisitionData& data,
                                             Result& result) = 0;
  // Frees what the instance keeps between acquisitions.
  /* 2 */ virtual ReturnStatus ReleaseBuffers() = 0;

  // One step of the process thread: blocks until the swept consumer hands
  // over a completed acquisition or stops being active.  3014 without a
  // consumer, with a consumer in error (its status code, e.g. the producer's
  // 3101, set) or when the run ended; 3004 for data that is not complete.
  ReturnStatus ProcessData(const AcquisitionConfig& config, Result& result) {
    result.statusFlags = 0;
    SweptConsumer* consumer = m_dataManager->GetSweptConsumer();
    std::unique_ptr<SweptAcquisitionData> data;
    if (consumer == nullptr || consumer->GetStatusCode() != noError || !consumer->WaitForData(data)) return kNotActive;
    if (consumer->IsRunning() && data && data->complete) return ProcessResult(config, *data, result);
    if (consumer->IsRunning()) {
      VYX_USB_LOG(LOG_ERROR, "AcquisitionProcessorBase::ProcessData(): Invalid data");
      return errorFailed;
    }
    VYX_USB_LOG(LOG_VNA_DETAIL, "AcquisitionProcessorBase::ProcessData(): Consumer not active");
    return kNotActive;
  }

 protected:
  DataManagerBase* m_dataManager;  // not owned
};

}  // namespace VYX_API
