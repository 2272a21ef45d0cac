/*
 * Keeps calibration records in a mutex-guarded vector of owning pointers and recognises a handle
 * by a linear search for its address. Records are allocated before the lock is taken and deleted
 * after it is released, so the mutex covers only work on the vector.
 */
#include "api/swept/VNACalibrationRegistry.h"

#include <algorithm>

namespace VYX_API {

namespace {

// Made while the library loads, so that the first client call finds it.
[[maybe_unused]] VNACalibrationRegistry& g_vnaCalibrationRegistryAtLoad = VNACalibrationRegistry::Process();

}  // namespace

VNACalibrationRegistry::VNACalibrationRegistry() = default;

VNACalibrationRegistry::~VNACalibrationRegistry() = default;

VNACalibrationRegistry& VNACalibrationRegistry::Process() {
  // A function-local static is built on first use, so another static initialiser may call this
  // before the load-time reference above is set.
  static VNACalibrationRegistry* const registry = new VNACalibrationRegistry();
  return *registry;
}

VNACalibration* VNACalibrationRegistry::Create() {
  auto record = std::make_unique<VNACalibration>();
  VNACalibration* handle = record.get();
  std::lock_guard<std::mutex> lock(m_mutex);
  // Growth of the vector moves the owning pointers, not the records, so earlier handles stay
  // valid.
  m_records.push_back(std::move(record));
  return handle;
}

void VNACalibrationRegistry::Destroy(VNACalibration** handle) {
  if (handle == nullptr) return;
  // Declared outside the locked block so that the record's destructor runs after the unlock.
  std::unique_ptr<VNACalibration> gone;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [&](const std::unique_ptr<VNACalibration>& r) { return r.get() == *handle; });
    if (it != m_records.end()) {
      gone = std::move(*it);
      m_records.erase(it);
    }
  }
  *handle = nullptr;
}

void VNACalibrationRegistry::Clear() {
  // Must precede the lock: locals are destroyed in reverse order, so the mutex is released before
  // the records are deleted.
  std::vector<std::unique_ptr<VNACalibration>> gone;
  std::lock_guard<std::mutex> lock(m_mutex);
  gone.swap(m_records);
}

bool VNACalibrationRegistry::Contains(const VNACalibration* handle) const {
  if (handle == nullptr) return false;
  // The answer holds only while the lock does; a concurrent Destroy or Clear can outdate it once
  // this returns.
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::any_of(m_records.begin(), m_records.end(),
                     [&](const std::unique_ptr<VNACalibration>& r) { return r.get() == handle; });
}

}  // namespace VYX_API
