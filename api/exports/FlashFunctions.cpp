// The flash file-system functions of the C interface.  Every one needs the
// device manager (101 without one); those that change the instrument (mount
// with format, add, delete, the flash tests) check the connection first, so
// that only a client connected to the instrument rewrites its files.
#include <string>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/flash/FlashFileSystem.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::ManagerStatus;

namespace {

// File system number the factory-cal exports fill in for their caller, so
// MountFactoryCalFlash(true) makes the same manager call as MountFlash(0, true) and differs only
// in its label.
constexpr int kFactoryCal = 0;

// One body serves both paths, and format alone picks the guard around it. With format false the
// connection check is left out and a manager is enough; with format true the check has to pass
// before MountFlash runs.
ReturnStatus Mount(const char* label, int fileSystem, bool format) {
  const auto body = [&](cDataManager& m) { return m.MountFlash(fileSystem, format); };
  return format ? ConnectedStatus(label, body) : ManagerStatus(label, body);
}

// The pointer check sits inside the guarded body, so a client that is not connected gets the
// connection's error even when it also passes a null name.
ReturnStatus AddFlashFile(const char* label, int fileSystem, const wchar_t* hostFile, const char* name, int commit) {
  return ConnectedStatus(label, [&](cDataManager& m) -> ReturnStatus {
    if (hostFile == nullptr || name == nullptr) return VYX_API::errorParameter;
    // Any nonzero commit counts as true, so 1, 2 and -1 all ask for the commit.
    return m.AddFlashFile(fileSystem, hostFile, name, commit != 0);
  });
}

// The range of size is not judged here; it goes to the manager as given, and the manager's status
// comes back unchanged.
ReturnStatus PathTo(const char* label, int fileSystem, wchar_t* path, int size, const char* name) {
  return ManagerStatus(label, [&](cDataManager& m) -> ReturnStatus {
    if (path == nullptr || name == nullptr) return VYX_API::errorParameter;
    const ReturnStatus status = m.RetrievePathToFlashFile(fileSystem, path, size, name);
    // Only failures of the lookup itself are logged. A null path or name has already returned
    // above, which also keeps a null name out of the %s below.
    if (status != VYX_API::noError) {
      VYX_USB_LOG(VYX_API::LOG_FFS, "RetrievePathToFlashFile(%s, %d) returned err %s (%d)", name, size,
                  VYX_API::GetErrorString(status), status);
    }
    return status;
  });
}

// Unlike in the other helpers, the pointer check stands outside the guard: a null buffer gives 302
// even without a manager, where the others would answer 101.
ReturnStatus Directory(const char* label, int fileSystem, char* buffer, int size) {
  // A missing buffer is refused before the controller changes mode.
  if (buffer == nullptr) return VYX_API::errorParameter;
  return ManagerStatus(label, [&](cDataManager& m) { return m.GetFlashDirectory(fileSystem, buffer, size); });
}

// Reads from the instrument without changing its files, so the manager alone is required.
ReturnStatus Retrieve(const char* label, int fileSystem, const wchar_t* hostPath, const char* name) {
  return ManagerStatus(label, [&](cDataManager& m) -> ReturnStatus {
    if (hostPath == nullptr || name == nullptr) return VYX_API::errorParameter;
    return m.RetrieveFlashFile(fileSystem, hostPath, name);
  });
}

ReturnStatus Delete(const char* label, int fileSystem, const char* name) {
  return ConnectedStatus(label, [&](cDataManager& m) -> ReturnStatus {
    if (name == nullptr) return VYX_API::errorParameter;
    return m.DeleteFlashFile(fileSystem, name);
  });
}

// The answer travels through exists and the status only tells whether the query worked. When a
// guard or the pointer check refuses the call, *exists is left untouched, so callers must look at
// the status first.
ReturnStatus Exist(const char* label, int fileSystem, const char* name, bool* exists) {
  return ManagerStatus(label, [&](cDataManager& m) -> ReturnStatus {
    if (name == nullptr || exists == nullptr) return VYX_API::errorParameter;
    return m.ExistFlashFile(fileSystem, name, exists);
  });
}

ReturnStatus Test(const char* label, int channel) {
  return ConnectedStatus(label, [&](cDataManager& m) { return m.TestFlash(channel); });
}

}  // namespace

ReturnStatus MountFactoryCalFlash(bool format) { return Mount("MountFactoryCalFlash", kFactoryCal, format); }
ReturnStatus MountFlash(int fileSystem, bool format) { return Mount("MountFlash", fileSystem, format); }

ReturnStatus AddFactoryCalFlashFile(const wchar_t* hostFile, const char* name, int commit) {
  return AddFlashFile("AddFactoryCalFlashFile", kFactoryCal, hostFile, name, commit);
}
ReturnStatus AddFlashFile(int fileSystem, const wchar_t* hostFile, const char* name, int commit) {
  // Five arguments starting with a label select the helper above, not this four-argument export,
  // so the call does not recurse.
  return AddFlashFile("AddFlashFile", fileSystem, hostFile, name, commit);
}

ReturnStatus RetrievePathToFactoryCalFlashFile(wchar_t* path, int size, const char* name) {
  return PathTo("RetrievePathToFactoryCalFlashFile", kFactoryCal, path, size, name);
}
ReturnStatus RetrievePathToFlashFile(int fileSystem, wchar_t* path, int size, const char* name) {
  return PathTo("RetrievePathToFlashFile", fileSystem, path, size, name);
}

ReturnStatus GetFactoryCalFlashDirectory(char* buffer, int size) {
  return Directory("GetFactoryCalFlashDirectory", kFactoryCal, buffer, size);
}
ReturnStatus RetrieveFactoryCalFlashFile(const wchar_t* hostPath, const char* name) {
  return Retrieve("RetrieveFactoryCalFlashFile", kFactoryCal, hostPath, name);
}
ReturnStatus DeleteFactoryCalFlashFile(const char* name) { return Delete("DeleteFactoryCalFlashFile", kFactoryCal, name); }
ReturnStatus ExistFactoryCalFlashFile(const char* name, bool* exists) {
  return Exist("ExistFactoryCalFlashFile", kFactoryCal, name, exists);
}

ReturnStatus GetFlashDirectory(int fileSystem, char* buffer, int size) {
  return Directory("GetFlashDirectory", fileSystem, buffer, size);
}
ReturnStatus RetrieveFlashFile(int fileSystem, const wchar_t* hostPath, const char* name) {
  return Retrieve("RetrieveFlashFile", fileSystem, hostPath, name);
}
ReturnStatus DeleteFlashFile(int fileSystem, const char* name) { return Delete("DeleteFlashFile", fileSystem, name); }
ReturnStatus ExistFlashFile(int fileSystem, const char* name, bool* exists) {
  return Exist("ExistFlashFile", fileSystem, name, exists);
}

ReturnStatus TestFactoryCalFlash(int channel) { return Test("TestFactoryCalFlash", channel); }
// The file system argument has no effect: TestFlash(3, 1) runs the same manager call as
// TestFactoryCalFlash(1).
ReturnStatus TestFlash(int /*unused*/, int channel) { return Test("TestFlash", channel); }

// The single length is handed on with all four text buffers, so it has to hold for each of them.
ReturnStatus GetFlashProductInfoData(char* model, char* productSerial, char* boardSerial, char* options, int length) {
  return ManagerStatus("GetFlashProductInfoData", [&](cDataManager& m) {
    return m.GetFlashProductInfoData(model, productSerial, boardSerial, options, length);
  });
}
