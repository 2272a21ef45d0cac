/*
 * Turns a Windows path into a file below the engineering folder. mapEngineeringPath makes the
 * relative path that the other two functions build on. engineeringFilePath only joins it to the
 * root as text, while openEngineeringFile opens the root folder first and then the file relative
 * to that descriptor.
 */
#include "platform/os/EngineeringDir.h"

#include "platform/os/ProcessInfo.h"
#include "platform/os/SafeFs.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace vyx::os {

std::string engineeringRoot() {
    const char* dir = std::getenv(kEngineeringDirVariable);
    // A variable set to empty text counts as unset.
    if (dir && *dir) return dir;
    return "/tmp/vyx-" + std::to_string(static_cast<unsigned long>(userId()));
}

int mapEngineeringPath(std::string_view windowsPath, std::string& relative) {
    std::string_view p = windowsPath;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) p.remove_prefix(2);
    std::string norm;
    if (const int rc = normaliseRelativePath(p, norm)) return rc;
    // The fixed folders all sit under c:\temp, which is the engineering folder itself.
    const std::size_t slash = norm.find('/');
    const std::string first = norm.substr(0, slash);
    // Only a folder counts, in any letter case: "c:\TEMP\a.txt" gives "a.txt", while "c:\temp"
    // alone has no slash and stays "temp".
    if (slash != std::string::npos && first.size() == 4) {
        std::string lower;
        for (char c : first) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "temp") norm.erase(0, slash + 1);
    }
    relative = std::move(norm);
    return 0;
}

std::string engineeringFilePath(std::string_view windowsPath) {
    std::string rel;
    if (mapEngineeringPath(windowsPath, rel)) return {};
    return engineeringRoot() + "/" + rel;
}

int openEngineeringFile(std::string_view windowsPath, int flags, bool createFolders, int& fd) {
    // Set first, so that a failure before the file is opened leaves -1 in fd.
    fd = -1;
    std::string rel;
    if (const int rc = mapEngineeringPath(windowsPath, rel)) return rc;
    int root = -1;
    if (const int rc = openOwnedFolder(engineeringRoot(), root)) return rc;
    const int rc = openBelow(root, rel, flags, createFolders, fd);
    ::close(root);
    return rc;
}

}  // namespace vyx::os
