// The search functions of the C interface.  Each search runs the manager-side
// discovery through a temporary USB controller (a simulated one while the
// process's manager simulates) and reports at most 20 instruments.  The
// library-owned result arrays are overwritten by every search and shared by
// all callers of the process.
#include <algorithm>
#include <vector>

#include "api/exports/ExportGuard.h"
#include "api/exports/ExportText.h"
#include "api/exports/VYX_API.h"
#include "api/manager/WideText.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbSearchEntry.h"

using VYX_API::cDataManager;
using VYX_API::CopyText;
using VYX_API::GuardedStatus;

namespace {

// The sizes come from the public header, so the arrays here have the row lengths that the
// parameter types of the exports ask for. Only DEVICE_SearchW applies the device limit; the other
// searches take over its count.
constexpr int kMaxDevices = DEVSRCH_MAX_NUM_DEVICES;
constexpr std::size_t kSerialChars = DEVSRCH_SERIAL_MAX_STRLEN;
constexpr std::size_t kTypeChars = DEVSRCH_TYPE_MAX_STRLEN;
// A device type is the model name: at most 15 characters are reported.
constexpr std::size_t kTypeCopyChars = 15;

// Storage behind DEVICE_SearchIntW. The pointer arrays are there because a client that receives a
// wchar_t** cannot walk a two-dimensional array: each pointer leads to one row of the texts in the
// same object.
struct WideResults {
  int ids[kMaxDevices] = {};
  wchar_t serials[kMaxDevices][kSerialChars] = {};
  wchar_t types[kMaxDevices][kTypeChars] = {};
  wchar_t* serialPointers[kMaxDevices] = {};
  wchar_t* typePointers[kMaxDevices] = {};
};

// The narrow twin, kept apart from the wide one, so DEVICE_SearchInt does not overwrite what
// DEVICE_SearchIntW handed out.
struct NarrowResults {
  int ids[kMaxDevices] = {};
  char serials[kMaxDevices][kSerialChars] = {};
  char types[kMaxDevices][kTypeChars] = {};
  char* serialPointers[kMaxDevices] = {};
  char* typePointers[kMaxDevices] = {};
};

// Static storage keeps the handed-out addresses valid after the call returns, and the client has
// nothing to free. A client that needs the texts beyond the next search must copy them.
WideResults g_wide;
NarrowResults g_narrow;
// The serial numbers handed out by the older Search.
wchar_t g_searchSerials[kMaxDevices][kSerialChars] = {};

}  // namespace

extern "C" {

// The other four searches all end here. The count is zeroed before the discovery and set only
// after the arrays are filled, so a failed search reports no instruments and leaves the client's
// arrays untouched. The three arrays are optional; each one given needs room for 20 entries.
ReturnStatus DEVICE_SearchW(int* numFound, int* deviceIDs, wchar_t serialNums[][DEVSRCH_SERIAL_MAX_STRLEN],
                            wchar_t deviceTypes[][DEVSRCH_TYPE_MAX_STRLEN]) {
  return GuardedStatus("DEVICE_SearchW", [&]() -> ReturnStatus {
    if (numFound == nullptr) return VYX_API::errorParameter;
    *numFound = 0;
    // No connection is needed: without a manager the search looks for real instruments.
    cDataManager* manager = cDataManager::Current();
    std::vector<VYX_API::UsbSearchEntry> found;
    const ReturnStatus status = cDataManager::Search(manager != nullptr && manager->GetSimMode(), found);
    if (status != VYX_API::noError) return status;
    // Surplus instruments are dropped without an error: with 23 found, the first 20 are reported
    // and the count is 20.
    const int count = static_cast<int>(std::min<std::size_t>(found.size(), kMaxDevices));
    for (int i = 0; i < count; ++i) {
      if (deviceIDs != nullptr) deviceIDs[i] = found[i].deviceIndex;
      if (serialNums != nullptr) CopyText(serialNums[i], kSerialChars, found[i].serialNumber);
      // The size passed to CopyText includes the terminator, so 15 + 1 gives at most 15 characters
      // of the name.
      if (deviceTypes != nullptr) CopyText(deviceTypes[i], kTypeCopyChars + 1, found[i].name);
    }
    *numFound = count;
    return status;
  });
}

// Runs the wide search into temporary arrays and narrows the texts row by row. The device IDs need
// no conversion and go straight into the client's array.
ReturnStatus DEVICE_Search(int* numFound, int* deviceIDs, char serialNums[][DEVSRCH_SERIAL_MAX_STRLEN],
                           char deviceTypes[][DEVSRCH_TYPE_MAX_STRLEN]) {
  return GuardedStatus("DEVICE_Search", [&]() -> ReturnStatus {
    if (numFound == nullptr) return VYX_API::errorParameter;
    // One zeroed block stands in for the two-dimensional array: row i starts at element i *
    // kSerialChars, which is what the cast below relies on.
    std::vector<wchar_t> serials(kMaxDevices * kSerialChars, L'\0');
    std::vector<wchar_t> types(kMaxDevices * kTypeChars, L'\0');
    auto* serialSlots = reinterpret_cast<wchar_t(*)[kSerialChars]>(serials.data());
    auto* typeSlots = reinterpret_cast<wchar_t(*)[kTypeChars]>(types.data());
    const ReturnStatus status = DEVICE_SearchW(numFound, deviceIDs, serialSlots, typeSlots);
    // After a failed search the count is 0, so nothing is converted and the status is passed on.
    for (int i = 0; i < *numFound; ++i) {
      if (serialNums != nullptr) CopyText(serialNums[i], kSerialChars, VYX_API::NarrowText(serialSlots[i]));
      if (deviceTypes != nullptr) CopyText(deviceTypes[i], kTypeChars, VYX_API::NarrowText(typeSlots[i]));
    }
    return status;
  });
}

ReturnStatus DEVICE_SearchIntW(int* numFound, int** deviceIDs, wchar_t*** serialNums, wchar_t*** deviceTypes) {
  return GuardedStatus("DEVICE_SearchIntW", [&]() -> ReturnStatus {
    if (numFound == nullptr) return VYX_API::errorParameter;
    // The status is not tested before the pointers are set: after a failure the client still gets
    // valid addresses, with a count of 0. Rows from the count onwards may hold texts of an earlier
    // search and must not be read.
    const ReturnStatus status = DEVICE_SearchW(numFound, g_wide.ids, g_wide.serials, g_wide.types);
    for (int i = 0; i < kMaxDevices; ++i) {
      g_wide.serialPointers[i] = g_wide.serials[i];
      g_wide.typePointers[i] = g_wide.types[i];
    }
    if (deviceIDs != nullptr) *deviceIDs = g_wide.ids;
    if (serialNums != nullptr) *serialNums = g_wide.serialPointers;
    if (deviceTypes != nullptr) *deviceTypes = g_wide.typePointers;
    return status;
  });
}

ReturnStatus DEVICE_SearchInt(int* numFound, int** deviceIDs, char*** serialNums, char*** deviceTypes) {
  return GuardedStatus("DEVICE_SearchInt", [&]() -> ReturnStatus {
    if (numFound == nullptr) return VYX_API::errorParameter;
    const ReturnStatus status = DEVICE_Search(numFound, g_narrow.ids, g_narrow.serials, g_narrow.types);
    for (int i = 0; i < kMaxDevices; ++i) {
      g_narrow.serialPointers[i] = g_narrow.serials[i];
      g_narrow.typePointers[i] = g_narrow.types[i];
    }
    if (deviceIDs != nullptr) *deviceIDs = g_narrow.ids;
    if (serialNums != nullptr) *serialNums = g_narrow.serialPointers;
    if (deviceTypes != nullptr) *deviceTypes = g_narrow.typePointers;
    return status;
  });
}

// Here all three pointers are required, unlike in the DEVICE_ searches, and device types are not
// reported. The client supplies an array of pointers, not text buffers.
ReturnStatus Search(int* deviceIDs, const wchar_t** serialNums, int* numFound) {
  return GuardedStatus("Search", [&]() -> ReturnStatus {
    if (numFound == nullptr || deviceIDs == nullptr || serialNums == nullptr) return VYX_API::errorParameter;
    *numFound = 0;
    int count = 0;
    const ReturnStatus status = DEVICE_SearchW(&count, deviceIDs, g_searchSerials, nullptr);
    if (status != VYX_API::noError) return status;
    *numFound = count;
    // Only the first count pointers are written. They lead into g_searchSerials, whose texts the
    // next call of this function replaces.
    for (int i = 0; i < count; ++i) serialNums[i] = g_searchSerials[i];
    return status;
  });
}

}  // extern "C"
