#pragma once
// The one place where HostUtil reports a broken caller contract or a refused
// request (a size beyond a buffer, a text too long, a failed stream
// operation).  The library keeps no log of its own here: the report is a
// single line on the standard error stream, so that it can be routed to the
// shared log in one spot.  Internal to the library, not exported.

namespace VYX_API
{
// origin: the class and method, e.g. "MidasHeader::Finalize"
// message: what was refused and why
void ReportProgrammingError(const char* origin, const char* message);
}
