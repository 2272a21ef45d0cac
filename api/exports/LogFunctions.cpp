// The log functions of the C interface: the shared log of every process of
// the logon, its masks and read-out (GlobalLogger).  None of them needs an
// instrument, except GetLog, which reports the instrument's status with it.
#include "api/exports/ExportGuard.h"
#include "api/exports/ExportText.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "hostutil/GlobalLogger.h"

using VYX_API::cDataManager;
using VYX_API::GLOGGER;
using VYX_API::GuardedExport;
using VYX_API::GuardedStatus;

namespace {

// The smallest buffer GetLog writes into.
constexpr int kMinLogBuffer = 100;

}  // namespace

extern "C" {

void SetCurrentLogMask(uint64_t mask) {
  GuardedExport<int>("SetCurrentLogMask", 0, [&] { GLOGGER().setCurrentLogMask(mask); return 0; });
}

uint64_t GetCurrentLogMask(void) {
  return GuardedExport<uint64_t>("GetCurrentLogMask", 0, [] { return GLOGGER().getCurrentLogMask(); });
}

void SetDefaultLogMask(void) {
  GuardedExport<int>("SetDefaultLogMask", 0, [] { GLOGGER().setDefaultLogMask(); return 0; });
}

void SetCurrentOptionMask(uint64_t mask) {
  GuardedExport<int>("SetCurrentOptionMask", 0, [&] { GLOGGER().setCurrentOptionMask(mask); return 0; });
}

uint64_t GetCurrentOptionMask(void) {
  return GuardedExport<uint64_t>("GetCurrentOptionMask", 0, [] { return GLOGGER().getCurrentOptionMask(); });
}

void ResetLog(void) {
  GuardedExport<int>("ResetLog", 0, [] { GLOGGER().resetLog(); return 0; });
}

void DumpMemoryLog(void) {
  GuardedExport<int>("DumpMemoryLog", 0, [] { GLOGGER().dumpLogToFile(); return 0; });
}

void DumpLogData(char* buffer, int size) {
  GuardedExport<int>("DumpLogData", 0, [&] { GLOGGER().dumpLogData(buffer, size); return 0; });
}

bool GetLogStats(uint32_t* lines, uint32_t* errorLines, char* lastError, int lastErrorSize, uint32_t* tableVersion) {
  return GuardedExport<bool>("GetLogStats", false, [&] {
    return GLOGGER().getLogStats(lines, errorLines, lastError, lastErrorSize, tableVersion);
  });
}

// The log's newest lines with the instrument's condition after them.
ReturnStatus GetLog(char* buffer, int size) {
  return GuardedStatus("GetLog", [&]() -> ReturnStatus {
    if (buffer == nullptr || size < kMinLogBuffer) return VYX_API::errorParameter;
    const ReturnStatus status = cDataManager::CheckConnection();
    if (status != VYX_API::noError) {
      VYX_API::CopyText(buffer, static_cast<std::size_t>(size), "Not connected");
      return status;
    }
    return cDataManager::Current()->GetSystemStatusLine(buffer, size);
  });
}

ReturnStatus EnableLogging(bool enable) {
  return GuardedStatus("EnableLogging", [&]() -> ReturnStatus {
    cDataManager* manager = cDataManager::Current();
    if (manager == nullptr) return VYX_API::errorNotConnected;
    manager->EnableLogging(enable);
    return VYX_API::noError;
  });
}

}  // extern "C"
