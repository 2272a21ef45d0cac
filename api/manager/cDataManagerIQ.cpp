// The device manager's IQ block retrieval: the wait for a record, its header,
// its acquisition information, its samples and its raw ADC samples, all taken
// from the IQ block consumer behind the IQ-retrieval gate (in auto-step mode
// the swept IQ results instead, cDataManagerSwept.cpp), and the priming
// acquisition of the connect.
//
// The gate lets one retrieval run at a time without making a second caller
// wait: while one call holds it (a wait holds it for the whole wait), or from
// the start of a disconnect on (busy), every other call answers 303.
#include <algorithm>
#include <exception>
#include <mutex>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQBlkAcqInfo.h"
#include "api/consumers/IQConsumer.h"
#include "api/manager/IQHeader.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/common/cHW.h"

namespace VYX_API {

template <class Operation>
ReturnStatus cDataManager::WithIQGate(Operation&& op) {
  if (m_busy.load(std::memory_order_acquire) != 0) return errorDataNotReady;
  std::unique_lock<std::timed_mutex> gate(m_iqGate, std::try_to_lock);
  if (!gate.owns_lock()) return errorDataNotReady;
  return op();
}

template <class Operation>
ReturnStatus cDataManager::WithIQRecord(Operation&& op) {
  return WithIQGate([&]() -> ReturnStatus {
    if (m_iqConsumer == nullptr) return errorDataNotReady;
    try {
      return op(*m_iqConsumer);
    } catch (const std::exception& e) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager IQ retrieval: %s", e.what());
      return errorDataNotReady;
    }
  });
}

void cDataManager::PrimingAcquisition() {
  SetIQRecordLength(kPrimingRecordLength);
  ReturnStatus status = Run(false);
  bool ready = false;
  if (status == noError) status = WaitForIQDataReady(kPrimingWaitMs, &ready);
  const ReturnStatus stopped = Stop();
  if (status == noError && !ready) status = errorDataNotReady;
  if (status == noError) status = stopped;
  if (status != noError) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::PostConnectSetup priming acquisition failed: %s (%d)",
                VYX_API::GetErrorString(status), status);
  }
}

ReturnStatus cDataManager::WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) {
  if (ready == nullptr) return errorParameter;
  *ready = false;
  return WithIQGate([&]() -> ReturnStatus {
    if (m_swept) return SweptIQWaitForResult(timeoutMs, ready);
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForIQDataReady");
    IQConsumer* iq = m_iqConsumer;
    if (iq == nullptr) {
      VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForIQDataReady  returned DATA NOT READY, timeout was %d msec",
                  timeoutMs);
      return noError;
    }
    // Simulation and playback: the producer feeds only consumers that wait for data.
    if (_simMode) iq->SetRunning(true);
    // Blocks on the consumer's completion instead of polling; the same answer and time-out.
    iq->WaitForRecord(timeoutMs);
    const bool complete = iq->IsDataReady();
    const std::int32_t code = iq->GetStatusCode();
    *ready = complete;
    if (code != 0) {
      VYX_USB_LOG(LOG_ERROR, "-cDataManager::WaitForIQDataReady  statusError: %d", code);
      VYX_USB_LOG(LOG_ERROR, "-cDataManager::WaitForIQDataReady() : Consumer error (%d): %s", code,
                  VYX_API::GetErrorString(code));
      return code;
    }
    if (complete) {
      VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForIQDataReady: data is ready");
    } else {
      VYX_USB_LOG(LOG_TRACE, "-cDataManager::WaitForIQDataReady  returned DATA NOT READY, timeout was %d msec",
                  timeoutMs);
    }
    return noError;
  });
}

ReturnStatus cDataManager::GetIQHeader(IQHeader* header) {
  if (header == nullptr) return errorParameter;
  if (m_swept) return WithIQGate([&] { return SweptIQHeader(header); });
  return WithIQRecord([&](IQConsumer& iq) -> ReturnStatus {
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQHeader");
    ConsumerAcqInfo acq{};
    const ReturnStatus status = iq.GetAcqInfo(&acq);
    if (status != noError) return status;
    header->centerFrequency = m_cachedCenterFreq.value;
    header->iqBandwidth = m_cachedIQBandwidth.value;
    header->acqStatus = acq.recordFlags;
    header->timestamp = acq.timestamp;
    header->frameId = acq.firstFrameId;
    header->triggerIndex = acq.triggerSample;
    header->secondTriggerIndex = acq.secondTriggerSample;
    header->ppsIndex = acq.ppsSample;
    return noError;
  });
}

ReturnStatus cDataManager::GetIQAcqInfo(IQBlkAcqInfo* info) {
  if (info == nullptr) return errorParameter;
  if (m_swept) return WithIQGate([&] { return SweptIQAcqInfo(info); });
  return WithIQRecord([&](IQConsumer& iq) -> ReturnStatus {
    VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQAcqInfo");
    iq.ComputeAcqInfo();
    *info = iq.GetIQBlkAcqInfo();
    return noError;
  });
}

template <class Operation>
ReturnStatus cDataManager::WithIQBlock(Operation&& op) {
  return WithIQRecord([&](IQConsumer& iq) -> ReturnStatus {
    const double digitalIF = m_hw ? m_hw->GetDigitalIFFreq() : 0.0;
    if (_simMode && _usb) m_gainScaling = _usb->GetSampleScaling();
    return op(iq, digitalIF, m_cachedIQBandwidth.value, m_limits.ADCSampleRate, m_gainScaling);
  });
}

ReturnStatus cDataManager::GetIQData(DSPL::VecCplx32& out, std::int32_t length) {
  if (m_swept) return WithIQGate([&] { return SweptIQData(out, length); });
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQData(len=%d)", length);
  return WithIQBlock([&](IQConsumer& iq, double ifHz, double bandwidthHz, double adcRateHz, double gain) {
    return iq.GetIQData(out, length, ifHz, bandwidthHz, adcRateHz, gain);
  });
}

ReturnStatus cDataManager::GetIQData(DSPL::Cplx32* out, std::int32_t length, std::int32_t* delivered) {
  if (delivered != nullptr) *delivered = 0;
  if (m_swept) {
    // A swept step's record is handed out as a block; it goes on to the
    // client's array from there.
    return WithIQGate([&] {
      DSPL::VecCplx32 record;
      const ReturnStatus status = SweptIQData(record, length);
      if (status != noError) return status;
      const std::int32_t n = std::min(record.GetSize(), length);
      std::copy_n(record.DataPtr(), n, out);
      if (delivered != nullptr) *delivered = n;
      return status;
    });
  }
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetIQData(len=%d)", length);
  return WithIQBlock([&](IQConsumer& iq, double ifHz, double bandwidthHz, double adcRateHz, double gain) {
    return iq.GetIQData(out, length, delivered, ifHz, bandwidthHz, adcRateHz, gain);
  });
}

ReturnStatus cDataManager::GetIFSamples(float* out, std::int32_t startIndex, std::int32_t length) {
  // Gated as well: two readers would interleave the frames of one record.
  return WithIQRecord([&](IQConsumer& iq) -> ReturnStatus {
    VYX_USB_LOG(LOG_TRACE, "-DataManager::GetIFSamples(startIndex=%d, len=%d)", startIndex, length);
    if (_simMode) m_gainScaling = 1.0;
    return iq.GetIFSamples(out, length, m_gainScaling);
  });
}

}  // namespace VYX_API
