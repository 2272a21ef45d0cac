#pragma once
// The body of an exported function that needs a connected instrument: the
// connection check first (its status when it fails), then body(manager),
// guarded so that no exception leaves the library.
#include <cmath>
#include <type_traits>
#include <utility>

#include "api/exports/ExportGuard.h"
#include "api/manager/cDataManager.h"
#include "api/usb/cUSBController.h"

namespace VYX_API {

// value through an exported function's result pointer: 302 for a null out.
template <class T>
ReturnStatus WriteResult(T* out, std::type_identity_t<T> value) {
  if (out == nullptr) return errorParameter;
  *out = value;
  return noError;
}

// A client's floating-point setting.  NaN compares false with every limit,
// so no range rule holds it: every setter refuses it (302) before it stores
// anything.  An infinity is held at the nearer end of the range where the
// setter holds out-of-range values (HeldIfInfinite) and refused where it
// stores what it is given, so that no getter reads back a value that is not
// a finite number.
inline double HeldIfInfinite(double value, double low, double high) {
  if (std::isinf(value)) return value > 0.0 ? high : low;
  return value;
}

// Deletes the process's manager (after its Disconnect when asked, so that its
// threads stop first); the Disconnect's status, 0 without a manager.
inline ReturnStatus DeleteCurrentManager(bool disconnect) {
  cDataManager* manager = cDataManager::Current();
  if (manager == nullptr) return noError;
  const ReturnStatus status = disconnect ? manager->Disconnect() : noError;
  delete manager;
  cDataManager::SetCurrent(nullptr);
  return status;
}

template <class Body>
ReturnStatus ConnectedStatus(const char* name, Body&& body) noexcept {
  return GuardedStatus(name, [&]() -> ReturnStatus {
    const ReturnStatus status = cDataManager::CheckConnection();
    if (status != noError) return status;
    return std::forward<Body>(body)(*cDataManager::Current());
  });
}

// The body of an exported function that skips the connection check but needs
// the device manager: body(manager) when one exists, else 101.
template <class Body>
ReturnStatus ManagerStatus(const char* name, Body&& body) noexcept {
  return GuardedStatus(name, [&]() -> ReturnStatus {
    cDataManager* manager = cDataManager::Current();
    if (manager == nullptr) return errorNotConnected;
    return std::forward<Body>(body)(*manager);
  });
}

// The producer of the manager's controller, or null.
inline Producer* ProducerOf(cDataManager& manager) {
  cUSBController* controller = manager.USBController();
  return controller != nullptr ? controller->GetProducer() : nullptr;
}

}  // namespace VYX_API
