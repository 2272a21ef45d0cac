#pragma once
// The body of an exported function that needs a connected instrument: the
// connection check first (its status when it fails), then body(manager),
// guarded so that no exception leaves the library.
#include <utility>

#include "api/exports/ExportGuard.h"
#include "api/manager/cDataManager.h"

namespace VYX_API {

template <class Body>
ReturnStatus ConnectedStatus(const char* name, Body&& body) noexcept {
  return GuardedStatus(name, [&]() -> ReturnStatus {
    const ReturnStatus status = cDataManager::CheckConnection();
    if (status != noError) return status;
    return std::forward<Body>(body)(*cDataManager::Current());
  });
}

}  // namespace VYX_API
