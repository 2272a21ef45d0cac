#pragma once
// Every client VNA calibration record lives here; a record's address is the
// client's handle.  The C interface creates and destroys records through
// the process's registry (Process, made when the library loads) and checks
// a handle with Contains before it touches the record.  Create, Destroy,
// Contains and Clear take the registry's mutex; the records themselves are
// not locked.  Clear runs when the device manager goes: handles do not
// survive a disconnect.
#include <memory>
#include <mutex>
#include <vector>

#include "api/swept/VNACalibration.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT VNACalibrationRegistry {
 public:
  VNACalibrationRegistry();
  ~VNACalibrationRegistry();
  VNACalibrationRegistry(const VNACalibrationRegistry&) = delete;
  VNACalibrationRegistry& operator=(const VNACalibrationRegistry&) = delete;

  // The process's registry: made at library load and never destroyed (a
  // client may return from main with a calibration worker still running).
  static VNACalibrationRegistry& Process();

  // A new record with the initial values, registered; its address is the handle.
  VNACalibration* Create();
  // handle null: nothing.  Otherwise the record *handle names is deleted
  // when it is registered, and *handle becomes null either way.
  void Destroy(VNACalibration** handle);
  // Deletes every record.
  void Clear();
  // True when handle names a registered record.  The handle is compared,
  // never followed.
  bool Contains(const VNACalibration* handle) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<VNACalibration>> m_records;
};

}  // namespace VYX_API
