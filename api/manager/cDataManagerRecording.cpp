// The device manager's side of the recording header: the values the header's
// fill reads beyond the DataManagerBase operations.
#include "api/manager/cDataManager.h"

namespace VYX_API {

ReturnStatus cDataManager::HeaderCenterFreq(double* hz) {
  if (hz == nullptr) return errorParameter;
  if (m_measurementManager.ClientSettingsHeld()) {
    *hz = m_measurementManager.ClientCenterFreq();
    return noError;
  }
  return GetCenterFreq(hz);
}

RecordingHeaderSource::ReferencePoint cDataManager::HeaderReferenceTime() {
  ReferencePoint point;
  m_refTime->GetReferenceTime(&point.seconds, &point.nanoseconds, &point.timestamp);
  point.ticksPerSecond = m_refTime->Rate();
  point.source = m_refTime->Source();
  return point;
}

}  // namespace VYX_API
