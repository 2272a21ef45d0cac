#pragma once
// Folder and file opening that never follows a symbolic link: the shared
// ground of the engineering folder and the ProgramData root.  Folders we
// create are 0700 and files 0600.
#include <string>
#include <string_view>

namespace vyx::os {

// Turns a relative path in Windows or POSIX form ("a\b/c.txt") into "a/b/c.txt":
// backslashes become slashes, empty and "." components go.  0, or EINVAL for
// an empty result, a ".." component or a component holding a NUL (which the
// system calls would read as the end of the name).
int normaliseRelativePath(std::string_view path, std::string& out);

// Creates the folder `path` when missing (with its missing parents, 0700) and
// checks it: a folder, not a link, owned by us, not writable by group or
// others.  0 and an open descriptor of it in fd, else the error number
// (ELOOP for a link, EACCES for a folder that is not ours or is open to others).
int openOwnedFolder(const std::string& path, int& fd);

// Opens relPath (normalised, see above) below the open folder baseFd.  The
// folders on the way are created (0700) when createFolders is set; no
// component is followed when it is a link.  flags: open(2) flags; a created
// file gets mode 0600.  0 and the descriptor in fd, else the error number.
int openBelow(int baseFd, const std::string& relPath, int flags, bool createFolders, int& fd);

// Creates every folder of relPath below baseFd (0700), following no link.
// 0 or the error number.
int makeFoldersBelow(int baseFd, const std::string& relPath);

// Removes relPath below baseFd with everything under it; a link on the way or at the
// end is never followed (a link at the end is removed itself).  An empty relPath
// empties baseFd's folder instead.  removed: the number of objects removed.  0 (also
// when relPath does not exist), or the first error number (the removal goes on past it).
int removeBelow(int baseFd, const std::string& relPath, std::size_t& removed);

// Writes size bytes to fd, retrying short and interrupted writes.  0 or the error number.
int writeAll(int fd, const void* data, std::size_t size);

// Reads the open file fd from its position up to its end or maxBytes bytes,
// whichever comes first, into text (replaced); the descriptor stays open.
// 0, or the error number of a failed read (text then holds what was read).
int readUpTo(int fd, std::size_t maxBytes, std::string& text);

}  // namespace vyx::os
