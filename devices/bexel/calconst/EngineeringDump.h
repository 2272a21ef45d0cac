#pragma once
// The engineering dump files of the calibration tables (CSV text in the
// engineering folder, written while OPT_DUMP_CAL_DATA is set): opened
// through the engineering-folder mapping, never creating the folder, and
// reported on standard output once written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXBexel_API::EngineeringDump {

// The dump at path (a c:\temp\... Windows path) created or truncated for
// writing; raises 13001 "error opening file" when it cannot be.
inline std::FILE* Open(const char* path) {
    int fd = -1;
    if (vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0)
        DSPL_THROW(DSPL::DSPL_ERR_FILE_OPEN);
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        DSPL_THROW(DSPL::DSPL_ERR_FILE_OPEN);
    }
    return file;
}

// Closes a dump opened by Open and reports it.
inline void Close(std::FILE* file, const char* path) {
    std::fclose(file);
    std::printf("\n====%s saved", path);
}

}  // namespace VYXBexel_API::EngineeringDump
