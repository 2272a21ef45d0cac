#pragma once
// The one place where HostUtil reports a broken caller contract or a refused
// request (a size beyond a buffer, a text too long, a failed stream
// operation).  The report is the error line "ERROR: <origin>: <message>" in
// the shared log under LOG_ERROR (nothing when LOG_ERROR is off); only when
// the shared log cannot be mapped does it go to the standard error stream.
// Internal to the library, not exported.

namespace VYX_API
{
// origin: the class and method, e.g. "MidasHeader::Finalize"
// message: what was refused and why
void ReportProgrammingError(const char* origin, const char* message);
}
