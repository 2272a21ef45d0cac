#pragma once
// The engineering folder: where the fixed c:\temp\... engineering files of
// the system (override files, debug files, log dumps) live here.  One
// function maps a Windows path to a file below $VYX_ENGINEERING_DIR
// (default /tmp/vyx-<uid>); the folder is created 0700 and refused when it
// is a link or is not ours; files are opened without following links.
#include <string>
#include <string_view>

namespace vyx::os {

inline constexpr const char* kEngineeringDirVariable = "VYX_ENGINEERING_DIR";

// The folder's path ($VYX_ENGINEERING_DIR or /tmp/vyx-<uid>); not created here.
std::string engineeringRoot();

// Relative path below the engineering folder of a Windows path: backslashes
// become slashes, a drive ("c:") and a leading "temp" folder are dropped:
// "c:\temp\_pelterra\x.txt" -> "_pelterra/x.txt".  0, or EINVAL for a path
// that names nothing or climbs out with "..".
int mapEngineeringPath(std::string_view windowsPath, std::string& relative);

// The full path a Windows path maps to (for messages); empty when refused.
std::string engineeringFilePath(std::string_view windowsPath);

// Opens the file a Windows path maps to.  flags: open(2) flags (a created
// file is 0600); createFolders: create the missing folders on the way.
// 0 and the descriptor in fd, else the error number.
int openEngineeringFile(std::string_view windowsPath, int flags, bool createFolders, int& fd);

}  // namespace vyx::os
