#include "hostutil/ProgrammingError.h"

#include <cstdio>

namespace VYX_API
{
void ReportProgrammingError(const char* origin, const char* message)
{
    std::fprintf(stderr, "ERROR: %s: %s\n", origin ? origin : "?", message ? message : "?");
}
}
