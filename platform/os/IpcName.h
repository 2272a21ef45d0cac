#pragma once
// Names of shared objects (mutexes, shared memory) derived from the Windows
// object names the system uses.  "Local\QVN_VYX_LOG_MEM" becomes
// "/QVN_VYX_LOG_MEM.<uid>": every object lives in its user's own namespace
// ("Local\" and "Global\" alike), so no other local user can open it.
// The environment variable VYX_IPC_PREFIX (for example "/vyxtest") replaces
// the leading "/" so that tests get private objects:
// "/vyxtest.QVN_VYX_LOG_MEM.<uid>".  32-bit and 64-bit builds use the same
// names: every object has one layout in both, so their processes share the
// mutexes and the log.
#include <string>
#include <string_view>

namespace vyx::os {

inline constexpr const char* kIpcPrefixVariable = "VYX_IPC_PREFIX";

// 0 and the POSIX name in out, or EINVAL when the name (empty, a path,
// characters outside [A-Za-z0-9_.-]) or the prefix cannot be mapped.
int ipcObjectName(std::string_view windowsName, std::string& out);

// The same for a wide-character name; characters outside ASCII are refused.
int ipcObjectName(const wchar_t* windowsName, std::string& out);

}  // namespace vyx::os
