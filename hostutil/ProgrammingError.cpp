#include "hostutil/ProgrammingError.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

#include <cstdio>

namespace VYX_API
{
void ReportProgrammingError(const char* origin, const char* message)
{
    origin = origin ? origin : "?";
    message = message ? message : "?";
    GlobalLogger& log = GLOGGER();
    // The name of mapped bit 0 can be read exactly when the shared block is
    // mapped (the call maps it when it can).  Without a block the line would
    // be lost, so it goes to the standard error stream instead.
    char probe[64];
    if (!log.getMappedLogDescription(0, probe, sizeof probe))
    {
        std::fprintf(stderr, "ERROR: %s: %s\n", origin, message);
        return;
    }
    if (log.isSetCurrentLogMask(LOG_ERROR)) log.logMessage(LOG_ERROR, "ERROR: %s: %s", origin, message);
}
}
