/*
 * Reaches files below an open folder one path component at a time, each opened relative to the
 * descriptor of the folder before it, so that a link put in place of a component is refused
 * instead of followed. Relative paths first go through normaliseRelativePath, then walkFolders
 * yields the folder that openBelow, makeFoldersBelow or removeBelow works in. Only openOwnedFolder
 * takes a whole path, and it checks the owner and mode of the folder it opened. Failures are
 * returned as error numbers, not left in errno.
 */
#include "platform/os/SafeFs.h"

#include "platform/os/ProcessInfo.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vyx::os {

namespace {

// Empty parts are dropped, so leading, doubled and trailing slashes vanish: "/a//b/" gives a and
// b, and an empty path gives no parts.
std::vector<std::string> splitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Looks at the open descriptor rather than the path, so the folder that passes is the one the
// caller goes on to use, even if the path is changed meanwhile.
int checkOwnedFolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != userId() || (st.st_mode & (S_IWGRP | S_IWOTH))) return EACCES;
    return 0;
}

}  // namespace

// out is set only on success. For example "\a\.\b//c" becomes "a/b/c", so a leading separator does
// not make the path absolute.
int normaliseRelativePath(std::string_view path, std::string& out) {
    std::string unified(path);
    for (char& c : unified)
        if (c == '\\') c = '/';
    std::string result;
    for (const std::string& part : splitComponents(unified)) {
        // A NUL ends the name where the system calls read it ("..\0x" is ".."
        // to them), so no check of the text would hold for what they open.
        // It is the one such byte: '/' and '\\' are separators already, and
        // every other byte is a byte of the name as the file system stores it.
        if (part.find('\0') != std::string::npos) return EINVAL;
        if (part == ".") continue;
        if (part == "..") return EINVAL;
        if (!result.empty()) result += '/';
        result += part;
    }
    if (result.empty()) return EINVAL;
    out = std::move(result);
    return 0;
}

int openOwnedFolder(const std::string& path, int& fd) {
    fd = -1;
    if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;  // a NUL would cut the path short
    // Missing parents first (0700); existing ones are left as they are.
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        // The search starts at 1 so that the leading slash is not taken for a parent: "/x/y/z"
        // makes "/x", then "/x/y", and the last folder follows below.
        const std::string parent = path.substr(0, pos);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    const int d = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d < 0) return errno == ENOTDIR ? ELOOP : errno;  // a link to anything is refused
    if (const int rc = checkOwnedFolder(d)) {
        ::close(d);
        return rc;
    }
    fd = d;
    return 0;
}

namespace {

// Opens the first `count` components of parts below baseFd as folders,
// creating them when asked, following no link.  0 and the last folder's
// descriptor in dirFd, else the error number.
int walkFolders(int baseFd, const std::vector<std::string>& parts, std::size_t count, bool create, int& dirFd) {
    dirFd = -1;
    // Works on a duplicate because the loop closes each folder after trying to open the next; the
    // caller keeps baseFd, and with count 0 gets a second descriptor of the same folder.
    int dir = ::dup(baseFd);
    if (dir < 0) return errno;
    for (std::size_t i = 0; i < count; ++i) {
        if (create && ::mkdirat(dir, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
            const int err = errno;
            ::close(dir);
            return err;
        }
        const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        // Linux reports a link opened with O_DIRECTORY and O_NOFOLLOW as ENOTDIR, so that becomes
        // ELOOP; a plain file in a folder's place gets the same answer.
        if (next < 0) return err == ENOTDIR ? ELOOP : err;
        dir = next;
    }
    dirFd = dir;
    return 0;
}

}  // namespace

int openBelow(int baseFd, const std::string& relPath, int flags, bool createFolders, int& fd) {
    fd = -1;
    std::string norm;
    if (const int rc = normaliseRelativePath(relPath, norm)) return rc;
    const std::vector<std::string> parts = splitComponents(norm);
    int dir = -1;
    // parts holds at least one name, as normaliseRelativePath refuses an empty result, so size() -
    // 1 cannot wrap.
    if (const int rc = walkFolders(baseFd, parts, parts.size() - 1, createFolders, dir)) return rc;
    const int f = ::openat(dir, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int err = errno;
    ::close(dir);
    if (f < 0) return err;
    fd = f;
    return 0;
}

int makeFoldersBelow(int baseFd, const std::string& relPath) {
    std::string norm;
    if (const int rc = normaliseRelativePath(relPath, norm)) return rc;
    const std::vector<std::string> parts = splitComponents(norm);
    int dir = -1;
    if (const int rc = walkFolders(baseFd, parts, parts.size(), true, dir)) return rc;
    ::close(dir);
    return 0;
}

namespace {

// Removes every entry of the open folder dirFd, folders depth first, links as links.
int removeEntries(int dirFd, std::size_t& removed) {
    // closedir also closes the descriptor it was given, while dirFd is still needed for the
    // removals below and belongs to the caller.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return errno;
    DIR* d = ::fdopendir(listFd);
    if (d == nullptr) {
        const int err = errno;
        ::close(listFd);
        return err;
    }
    // The names are gathered before the first removal, since readdir gives no promise about
    // entries when the folder changes during the listing.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    int first = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                const int rc = removeEntries(sub, removed);
                if (first == 0) first = rc;
                ::close(sub);
            }
        }
        if (::unlinkat(dirFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0) {
            ++removed;
        } else if (first == 0) {
            first = errno;
        }
    }
    return first;
}

}  // namespace

int removeBelow(int baseFd, const std::string& relPath, std::size_t& removed) {
    if (relPath.empty()) return removeEntries(baseFd, removed);
    std::string norm;
    if (const int rc = normaliseRelativePath(relPath, norm)) return rc;
    const std::vector<std::string> parts = splitComponents(norm);
    int dir = -1;
    // A missing folder on the way means the target does not exist either, which counts as done.
    if (const int rc = walkFolders(baseFd, parts, parts.size() - 1, false, dir)) return rc == ENOENT ? 0 : rc;
    const char* last = parts.back().c_str();
    struct stat st {};
    int rc = 0;
    if (::fstatat(dir, last, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        rc = errno == ENOENT ? 0 : errno;
    } else {
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dir, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                rc = removeEntries(sub, removed);
                ::close(sub);
            }
        }
        if (::unlinkat(dir, last, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0) {
            // An error from inside the folder is kept, because the ENOTEMPTY it leads to here
            // would hide the cause.
            ++removed;
        } else if (rc == 0) {
            rc = errno;
        }
    }
    ::close(dir);
    return rc;
}

int writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int readUpTo(int fd, std::size_t maxBytes, std::string& text) {
    text.clear();
    char buffer[4096];
    while (text.size() < maxBytes) {
        // Never asks for more than is left, so text cannot pass maxBytes: a limit of 5000 reads at
        // most 4096, then 904 bytes.
        const std::size_t want = std::min(sizeof buffer, maxBytes - text.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace vyx::os
