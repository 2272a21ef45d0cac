// The IQBLK_ functions of the C interface with their older unprefixed names:
// the IQ block settings (bandwidth, record length, the process-wide longest
// record), the wait for a block, its header and acquisition information, its
// samples in three layouts, the switch of IQ blocks through streaming, and
// the switches of swept IQ (auto-stepping).
// Each checks the connection first unless it says otherwise; the settings the
// client owns go through the measurement manager.  (IQBLK_AcquireIQData is
// DEVICE_Run, in DeviceFunctions.cpp.)
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "api/consumers/IQBlkAcqInfo.h"
#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/exports/ConnectedExport.h"
#include "api/exports/ExportGuard.h"
#include "api/exports/IQBlockCopy.h"
#include "api/exports/VYX_API.h"
#include "api/manager/IQHeader.h"
#include "api/manager/MeasurementManager.h"
#include "api/manager/SweptIQClientConfig.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "sigcore/infra/VecCplx32.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::GuardedStatus;

// The records are handed over unchanged: the C structs have the manager's layout.
static_assert(sizeof(::IQHeader) == sizeof(VYX_API::IQHeader));
static_assert(offsetof(::IQHeader, acqStatus) == offsetof(VYX_API::IQHeader, acqStatus));
static_assert(offsetof(::IQHeader, timestamp) == offsetof(VYX_API::IQHeader, timestamp));
static_assert(offsetof(::IQHeader, frameID) == offsetof(VYX_API::IQHeader, frameId));
static_assert(offsetof(::IQHeader, ppsIndex) == offsetof(VYX_API::IQHeader, ppsIndex));
static_assert(sizeof(::IQBlkAcqInfo) == sizeof(VYX_API::IQBlkAcqInfo));
static_assert(offsetof(::IQBlkAcqInfo, acqStatus) == offsetof(VYX_API::IQBlkAcqInfo, acqStatus));
static_assert(sizeof(::Cplx32) == sizeof(DSPL::Cplx32));

namespace {

using VYX_API::WriteResult;

// The three layouts of a block copy.
enum class Layout { Interleaved, Deinterleaved, Complex };

// One block from the manager into the client's arrays (b: the second array of
// the deinterleaved form).  length is written 0 before the connection check.
ReturnStatus CopyBlock(const char* name, Layout layout, float* a, float* b, int* length, int requested) {
  if (length != nullptr) *length = 0;
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    if (length == nullptr || a == nullptr || (layout == Layout::Deinterleaved && b == nullptr)) {
      return VYX_API::errorParameter;
    }
    if (layout != Layout::Deinterleaved) {
      // The client's I, Q pairs have the block's layout: the block goes
      // straight there, and what was delivered is counted (nothing unless
      // the manager answers noError).
      std::int32_t delivered = 0;
      const ReturnStatus status = m.GetIQData(reinterpret_cast<DSPL::Cplx32*>(a), requested, &delivered);
      *length = delivered;
      return status;
    }
    // The converted block, kept by the calling thread: a record of a million
    // samples would otherwise be allocated and zeroed again at every call.
    thread_local DSPL::VecCplx32 block;
    block.Resize(0);
    const ReturnStatus status = m.GetIQData(block, requested);
    if (status != VYX_API::noError) return status;
    *length = VYX_API::CopyIQDeinterleaved(a, b, block, requested);
    return VYX_API::noError;
  });
}

// The older getters: exactly `length` samples from index 0.
ReturnStatus CopyWholeBlock(const char* name, Layout layout, float* a, float* b, int startIndex, int length) {
  if (startIndex != 0) return VYX_API::errorParameter;
  int delivered = 0;
  const ReturnStatus status = CopyBlock(name, layout, a, b, &delivered, length);
  if (status != VYX_API::noError) return status;
  return delivered < length ? VYX_API::errorParameter : VYX_API::noError;
}

ReturnStatus GetIQBandwidthBody(double* bw) {
  return ConnectedStatus("IQBLK_GetIQBandwidth", [&](cDataManager& m) {
    VYX_API::MeasurementManager& measurement = m.Measurement();
    if (measurement.ClientSettingsHeld()) return WriteResult(bw, measurement.ClientIQBandwidth());
    return m.GetIQBandwidth(bw);
  });
}

ReturnStatus GetIQRecordLengthBody(int* samples) {
  return ConnectedStatus("IQBLK_GetIQRecordLength", [&](cDataManager& m) {
    VYX_API::MeasurementManager& measurement = m.Measurement();
    if (measurement.ClientSettingsHeld()) return WriteResult(samples, static_cast<int>(measurement.ClientIQRecordLength()));
    const int active = m.GetIQRecordLength();
    VYX_USB_LOG(VYX_API::LOG_TRACE, "-cDataManager::GetIQRecordLength()=%ld", static_cast<long>(active));
    return WriteResult(samples, active);
  });
}

ReturnStatus IQBlockWait(int timeoutMs, bool* ready) {
  if (ready != nullptr) *ready = false;
  return ConnectedStatus("IQBLK_WaitForIQDataReady", [&](cDataManager& m) { return m.WaitForIQDataReady(timeoutMs, ready); });
}

ReturnStatus AcqInfoBody(IQBlkAcqInfo* info) {
  return ConnectedStatus("IQBLK_GetIQAcqInfo", [&](cDataManager& m) {
    return m.GetIQAcqInfo(reinterpret_cast<VYX_API::IQBlkAcqInfo*>(info));
  });
}

}  // namespace

extern "C" {

ReturnStatus IQBLK_SetIQBandwidth(double bw) {
  return ConnectedStatus("IQBLK_SetIQBandwidth", [&](cDataManager& m) {
    // A NaN passes no limit and is refused; an infinity is held like any value out of the range.
    if (std::isnan(bw)) return VYX_API::errorParameter;
    ReturnStatus clamped = VYX_API::noError;
    if (bw < m.Limits().MinIQBandwidth) {
      bw = m.Limits().MinIQBandwidth;
      clamped = VYX_API::errorParameter;
    } else if (bw > m.Limits().MaxIQBandwidth) {
      bw = m.Limits().MaxIQBandwidth;
      clamped = VYX_API::errorParameter;
    }
    const ReturnStatus status = m.Measurement().SetIQBandwidth(bw);
    return clamped != VYX_API::noError ? clamped : status;
  });
}

ReturnStatus SetIQBandwidth(double bw) {
  return ConnectedStatus("SetIQBandwidth", [&](cDataManager& m) {
    // Stored as given: only a number is.
    if (!std::isfinite(bw)) return VYX_API::errorParameter;
    return m.Measurement().SetIQBandwidth(bw);
  });
}

ReturnStatus IQBLK_GetIQBandwidth(double* bw) { return GetIQBandwidthBody(bw); }
ReturnStatus GetIQBandwidth(double* bw) { return GetIQBandwidthBody(bw); }

ReturnStatus IQBLK_GetMaxIQBandwidth(double* bw) {
  return ConnectedStatus("IQBLK_GetMaxIQBandwidth", [&](cDataManager& m) { return WriteResult(bw, m.Limits().MaxIQBandwidth); });
}
ReturnStatus GetMaxIQBandwidth(double* bw) { return IQBLK_GetMaxIQBandwidth(bw); }

ReturnStatus IQBLK_GetMinIQBandwidth(double* bw) {
  return ConnectedStatus("IQBLK_GetMinIQBandwidth", [&](cDataManager& m) { return WriteResult(bw, m.Limits().MinIQBandwidth); });
}
ReturnStatus GetMinIQBandwidth(double* bw) { return IQBLK_GetMinIQBandwidth(bw); }

ReturnStatus IQBLK_GetIQSampleRate(double* rate) {
  return ConnectedStatus("IQBLK_GetIQSampleRate", [&](cDataManager& m) { return m.GetIQSampleRate(rate); });
}
ReturnStatus GetIQSampleRate(double* rate) { return IQBLK_GetIQSampleRate(rate); }

ReturnStatus IQBLK_SetIQRecordLength(int samples) {
  return ConnectedStatus("IQBLK_SetIQRecordLength",
                         [&](cDataManager& m) { return m.Measurement().SetIQRecordLength(samples); });
}
ReturnStatus SetIQRecordLength(int samples) { return IQBLK_SetIQRecordLength(samples); }

ReturnStatus IQBLK_GetIQRecordLength(int* samples) { return GetIQRecordLengthBody(samples); }
ReturnStatus GetIQRecordLength(int* samples) { return GetIQRecordLengthBody(samples); }

ReturnStatus GetMaxAcquisitionSamples(int* samples) {
  return ConnectedStatus("GetMaxAcquisitionSamples", [&](cDataManager& m) { return m.GetMaxIQRecordLength(samples); });
}

ReturnStatus IQBLK_GetMaxIQRecordLength(int* samples) {
  return GuardedStatus("IQBLK_GetMaxIQRecordLength", [&]() -> ReturnStatus {
    if (samples == nullptr) return VYX_API::errorParameter;
    const ReturnStatus status = cDataManager::CheckConnection();
    if (status != VYX_API::noError) {
      *samples = 0;
      return status;
    }
    return cDataManager::Current()->GetMaxIQRecordLength(samples);
  });
}

ReturnStatus IQBLK_SetIQRecordMaximumTimeLength(double seconds) {
  return GuardedStatus("IQBLK_SetIQRecordMaximumTimeLength", [&] { return VYX_API::IQRecordTimeLimit::Set(seconds); });
}

ReturnStatus IQBLK_GetIQRecordMaximumTimeLength(double* seconds) {
  return GuardedStatus("IQBLK_GetIQRecordMaximumTimeLength",
                       [&] { return WriteResult(seconds, VYX_API::IQRecordTimeLimit::Get()); });
}

ReturnStatus GetIQHeader(IQHeader* header) {
  return ConnectedStatus("GetIQHeader", [&](cDataManager& m) {
    return m.GetIQHeader(reinterpret_cast<VYX_API::IQHeader*>(header));
  });
}

ReturnStatus IQBLK_GetIQAcqInfo(IQBlkAcqInfo* info) { return AcqInfoBody(info); }
ReturnStatus GetIQAcqInfo(IQBlkAcqInfo* info) { return AcqInfoBody(info); }

ReturnStatus IQBLK_WaitForIQDataReady(int timeoutMs, bool* ready) { return IQBlockWait(timeoutMs, ready); }
ReturnStatus WaitForIQDataReady(int timeoutMs, bool* ready) { return IQBlockWait(timeoutMs, ready); }

ReturnStatus IQBLK_GetIQData(float* iq, int* length, int requested) {
  return CopyBlock("IQBLK_GetIQData", Layout::Interleaved, iq, nullptr, length, requested);
}

ReturnStatus IQBLK_GetIQDataDeinterleaved(float* i, float* q, int* length, int requested) {
  return CopyBlock("IQBLK_GetIQDataDeinterleaved", Layout::Deinterleaved, i, q, length, requested);
}

ReturnStatus IQBLK_GetIQDataCplx(Cplx32* iq, int* length, int requested) {
  return CopyBlock("IQBLK_GetIQDataCplx", Layout::Complex, reinterpret_cast<float*>(iq), nullptr, length, requested);
}

ReturnStatus GetIQData(float* iq, int startIndex, int length) {
  return CopyWholeBlock("GetIQData", Layout::Interleaved, iq, nullptr, startIndex, length);
}

ReturnStatus GetIQDataDeinterleaved(float* i, float* q, int startIndex, int length) {
  return CopyWholeBlock("GetIQDataDeinterleaved", Layout::Deinterleaved, i, q, startIndex, length);
}

ReturnStatus GetIQDataCplx(Cplx32* iq, int startIndex, int length) {
  return CopyWholeBlock("GetIQDataCplx", Layout::Complex, reinterpret_cast<float*>(iq), nullptr, startIndex, length);
}

ReturnStatus IQBLK_FinishedIQData(void) {
  return ConnectedStatus("IQBLK_FinishedIQData", [](cDataManager& m) {
    m.FinishedIQData();
    return VYX_API::noError;
  });
}

ReturnStatus IQBLK_IQStreamEnable(bool enable) {
  return ConnectedStatus("IQBLK_IQStreamEnable", [&](cDataManager& m) -> ReturnStatus {
    VYX_API::IQConsumer* iq = m.GetIQConsumer();
    if (iq == nullptr) return VYX_API::errorNotSupported;
    return iq->IQStreamEnable(enable);
  });
}

ReturnStatus UseAutoStepping(bool enable, const SweptIQConfig* config) {
  return ConnectedStatus("UseAutoStepping", [&](cDataManager& m) {
    if (!enable || config == nullptr) return m.SweptIQSetConfig(false, nullptr);
    VYX_API::SweptIQClientConfig steps;
    steps.newConfig = config->newConfig;
    steps.count = config->count;
    steps.frequencies = config->centerFrequencies;
    steps.spans = config->spans;
    return m.SweptIQSetConfig(true, &steps);
  });
}

ReturnStatus SetSweptIQMode(int mode) {
  return ConnectedStatus("SetSweptIQMode", [&](cDataManager& m) { return m.SetSweptIQMode(mode); });
}

ReturnStatus GetSweptIQMode(int* mode) {
  return ConnectedStatus("GetSweptIQMode", [&](cDataManager& m) { return m.GetSweptIQMode(mode); });
}

}  // extern "C"
