/*
 * Picks the root folder and runs each file operation against it in the same way: open the root
 * through openOwnedFolder, which creates it when missing, hand its descriptor to the matching
 * SafeFs function, then close it. An empty root path, when no home is known, comes back as EINVAL
 * from openOwnedFolder.
 */
#include "platform/os/ProgramData.h"

#include "platform/os/ProcessInfo.h"
#include "platform/os/SafeFs.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vyx::os {

std::string programDataRoot() {
    if (const char* d = std::getenv(kProgramDataVariable); d && *d) return d;
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return d;
    if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.local/share";
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    // A return of 0 with a null result means that the user has no entry. pw_dir points into buf,
    // so the path is copied out before buf goes.
    if (::getpwuid_r(userId(), &pw, buf.data(), buf.size(), &result) == 0 && result && pw.pw_dir &&
        pw.pw_dir[0] == '/')
        return std::string(pw.pw_dir) + "/.local/share";
    return {};
}

int openProgramDataFile(std::string_view relPath, int flags, bool createFolders, int& fd) {
    fd = -1;
    int root = -1;
    if (const int rc = openOwnedFolder(programDataRoot(), root)) return rc;
    const int rc = openBelow(root, std::string(relPath), flags, createFolders, fd);
    ::close(root);
    return rc;
}

int makeProgramDataFolder(std::string_view relPath) {
    int root = -1;
    if (const int rc = openOwnedFolder(programDataRoot(), root)) return rc;
    const int rc = makeFoldersBelow(root, std::string(relPath));
    ::close(root);
    return rc;
}

int removeProgramDataFile(std::string_view relPath) {
    int root = -1;
    if (const int rc = openOwnedFolder(programDataRoot(), root)) return rc;
    std::size_t removed = 0;
    const int rc = removeBelow(root, std::string(relPath), removed);
    ::close(root);
    return rc;
}

}  // namespace vyx::os
