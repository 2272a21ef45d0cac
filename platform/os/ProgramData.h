#pragma once
// The ProgramData root, where the system keeps its host caches: the
// folder $VYX_PROGRAMDATA, else $XDG_DATA_HOME, else ~/.local/share.
// Folders are created 0700 and files 0600 (per user, never open to others),
// and no link is followed below the root.
#include <string>
#include <string_view>

namespace vyx::os {

inline constexpr const char* kProgramDataVariable = "VYX_PROGRAMDATA";

// The root's path; empty when no home folder is known.  Not created here.
std::string programDataRoot();

// Opens relPath ("Quvenne/VYX/USB/CalibrationCache/MRU.bin", slashes or
// backslashes) below the root, which is created when missing.  flags:
// open(2) flags; createFolders: create the folders on the way.
// 0 and the descriptor in fd, else the error number.
int openProgramDataFile(std::string_view relPath, int flags, bool createFolders, int& fd);

// Creates the folder relPath (and those above it) below the root.  0 or the error number.
int makeProgramDataFolder(std::string_view relPath);

// Removes the file relPath below the root, following no link on the way.
// 0 (also when it does not exist) or the error number.
int removeProgramDataFile(std::string_view relPath);

}  // namespace vyx::os
