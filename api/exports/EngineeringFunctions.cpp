// The engineering functions of the C interface: the client's strongbox in the
// instrument's flash (they check the connection first, so that only a client
// connected to the instrument rewrites or clears its data) and the switch of
// the hardware configuration file (no connection check).
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

ReturnStatus SetHwConfigFileEnable(bool enable) {
  return VYX_API::GuardedStatus("SetHwConfigFileEnable", [&]() -> ReturnStatus {
    cDataManager* manager = cDataManager::Current();
    if (manager == nullptr) return VYX_API::errorNotConnected;
    return manager->SetHwConfigFileEnable(enable);
  });
}

ReturnStatus UpdateStrongbox(const void* data, int size) {
  return ConnectedStatus("UpdateStrongbox", [&](cDataManager& m) -> ReturnStatus {
    if (size < 0 || (data == nullptr && size > 0)) return VYX_API::errorParameter;
    return m.UpdateStrongbox(data, static_cast<std::uint32_t>(size));
  });
}

ReturnStatus UpdateStrongboxTimestamp(uint64_t value) {
  return ConnectedStatus("UpdateStrongboxTimestamp",
                         [&](cDataManager& m) { return m.UpdateStrongboxTimestamp(value); });
}

ReturnStatus ReadStrongboxTimestamp(uint64_t* value) {
  return ConnectedStatus("ReadStrongboxTimestamp", [&](cDataManager& m) -> ReturnStatus {
    if (value == nullptr) return VYX_API::errorParameter;
    return m.ReadStrongboxTimestamp(value);
  });
}

ReturnStatus ClearStrongbox(void) {
  return ConnectedStatus("ClearStrongbox", [](cDataManager& m) { return m.ClearStrongbox(); });
}

ReturnStatus ReadStrongbox(void* buffer, uint32_t* size) {
  return ConnectedStatus("ReadStrongbox", [&](cDataManager& m) -> ReturnStatus {
    if (buffer == nullptr || size == nullptr) return VYX_API::errorParameter;
    return m.ReadStrongbox(buffer, size);
  });
}
