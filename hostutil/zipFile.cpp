/*
 * Adds files to a zip archive and unpacks whole archives through libzip. Add opens the archive,
 * checks the limits, attaches the file as a source and closes the archive again, so no libzip
 * handle outlives a call. Between calls only _openForWriting changes; it decides whether the next
 * Add may start a new archive or must append. ExtractAll ends that session, splits each entry name
 * into components, walks them with folder descriptors from the target down and copies the data.
 * The first entry that is refused or fails stops the extraction.
 */
#include "hostutil/zipFile.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace VYX_API
{
namespace
{
constexpr int kCompressionLevel = 6;
constexpr zip_int64_t kMaxEntries = 65535;
constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFULL;
// Local header (30) + central directory record (46) without the name.
constexpr uint64_t kEntryOverhead = 76;
constexpr uint64_t kEndRecordSize = 22;
constexpr size_t kMaxPathLength = 259;
constexpr size_t kMaxEntryNameLength = 0xFFFF;
constexpr size_t kCopyChunk = 65536;

// Upper bound of the deflate output for n input bytes (stored blocks at worst).
uint64_t DeflateBound(uint64_t n) { return n + (n >> 11) + 64; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Owns one descriptor and closes it at the end of its scope, which covers the early returns of
// ExtractAll. A negative value means nothing is owned.
class FdCloser
{
public:
    explicit FdCloser(int fd) : _fd(fd) {}
    ~FdCloser()
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
    }
    // Two copies would close the same number twice, and by then it could belong to another open
    // file.
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int Get() const { return _fd; }
    void Reset(int fd)
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
        _fd = fd;
    }
    int Release()
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }

private:
    int _fd;
};

// Splits an entry name at either separator; false when the name would leave
// the target folder (absolute, drive letter, ".." component) or is empty.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    if (name.empty() || IsSeparator(name[0]))
    {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    {
        return false;
    }
    std::string part;
    for (char c : name)
    {
        if (IsSeparator(c))
        {
            if (part == "..")
            {
                return false;
            }
            // Empty and "." components are dropped, so "a//./b" gives a and b.
            if (!part.empty() && part != ".")
            {
                parts.push_back(part);
            }
            part.clear();
        }
        else
        {
            part.push_back(c);
        }
    }
    if (part == "..")
    {
        return false;
    }
    // A name ending in a separator or "." is a folder: "a/b/" and "a/b" give the same parts, but
    // only the first sets isFolder.
    isFolder = part.empty() || part == ".";
    if (!isFolder)
    {
        parts.push_back(part);
    }
    return !parts.empty() || isFolder;
}

// Creates every folder of the path (like mkdir -p), mode 0700 for new ones.
bool MakeFolders(const std::string& path)
{
    std::string prefix;
    // For "/a/b" the loop makes "/a", skipping the root at i = 0, and the call after it makes
    // "/a/b".
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '/' && i > 0)
        {
            prefix.assign(path, 0, i);
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            {
                return false;
            }
        }
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        return false;
    }
    // EEXIST is also reported for a plain file, so the final path must prove to be a folder.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens (creating if needed) the sub-folder `name` of dirFd without following
// a link; -1 on failure.
int OpenSubFolder(int dirFd, const std::string& name)
{
    if (::mkdirat(dirFd, name.c_str(), 0700) != 0 && errno != EEXIST)
    {
        return -1;
    }
    // An existing name may be a file or a link; O_DIRECTORY and O_NOFOLLOW make the open fail for
    // both.
    return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 shifts to 0xA1FF, whose type
// bits 0xA000 mean a link. Entries marked with another system are not taken as links.
bool IsLinkEntry(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
    {
        return true; // unknown: treat as unsafe
    }
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Copies entry `index` into the open file descriptor.
bool CopyEntry(zip_t* za, zip_uint64_t index, int fd)
{
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (zf == nullptr)
    {
        return false;
    }
    std::vector<char> buffer(kCopyChunk);
    bool ok = true;
    for (;;)
    {
        const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
        if (n < 0)
        {
            ok = false; // includes a CRC mismatch at the end of the entry
            break;
        }
        if (n == 0)
        {
            break;
        }
        const char* p = buffer.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0)
        {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR)
            {
                continue;
            }
            if (w <= 0)
            {
                ok = false;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (!ok)
        {
            break;
        }
    }
    if (zip_fclose(zf) != 0)
    {
        ok = false;
    }
    return ok;
}
}

ZipFile::ZipFile(std::string path, bool createNew)
    : _path(std::move(path)), _createNew(createNew), _openForWriting(false)
{
}

ZipFile::~ZipFile() { Close(); }

bool ZipFile::Add(std::string filePath, std::string entryName)
{
    // c_str() would cut either name at an embedded NUL and so address a different file or entry.
    if (_path.empty() || filePath.empty() || entryName.empty() || entryName.size() > kMaxEntryNameLength ||
        entryName.find('\0') != std::string::npos || filePath.find('\0') != std::string::npos)
    {
        return false;
    }
    FILE* fp = std::fopen(filePath.c_str(), "rb");
    if (fp == nullptr)
    {
        return false;
    }
    struct stat fileStat{};
    if (::fstat(fileno(fp), &fileStat) != 0 || !S_ISREG(fileStat.st_mode) ||
        static_cast<uint64_t>(fileStat.st_size) > kMaxArchiveSize)
    {
        std::fclose(fp);
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(fileStat.st_size);
    const time_t entryTime = fileStat.st_mtime != 0 ? fileStat.st_mtime : std::time(nullptr);

    struct stat archiveStat{};
    const bool exists = ::stat(_path.c_str(), &archiveStat) == 0;
    // With createNew only the first Add of a session truncates; later ones see _openForWriting and
    // append. After Close the next Add truncates again.
    const bool fresh = !_openForWriting && (_createNew || !exists);
    const uint64_t archiveSize = (exists && !fresh) ? static_cast<uint64_t>(archiveStat.st_size) : 0;
    // The worst case is tested before the archive is touched. The name counts twice because both
    // headers hold it: a 1,000,000-byte file with a 10-character name in a new archive needs at
    // most 76 + 20 + 1,000,552 + 22 = 1,000,670 bytes.
    if (archiveSize + kEntryOverhead + 2 * entryName.size() + DeflateBound(fileSize) + kEndRecordSize >
        kMaxArchiveSize)
    {
        std::fclose(fp);
        return false;
    }

    int error = 0;
    zip_t* za = zip_open(_path.c_str(), fresh ? (ZIP_CREATE | ZIP_TRUNCATE) : ZIP_CREATE, &error);
    if (za == nullptr)
    {
        std::fclose(fp);
        return false;
    }
    // Replacing an entry does not raise the count, so it is still allowed in a full archive.
    const bool replaces = zip_name_locate(za, entryName.c_str(), 0) >= 0;
    if (!replaces && zip_get_num_entries(za, 0) >= kMaxEntries)
    {
        std::fclose(fp);
        zip_discard(za);
        return false;
    }
    // fp belongs to this method until this call succeeds; from then on the source closes it, which
    // is why the failure paths below no longer do.
    zip_source_t* source = zip_source_filep(za, fp, 0, -1);
    if (source == nullptr)
    {
        std::fclose(fp);
        zip_discard(za);
        return false;
    }
    const zip_int64_t index = zip_file_add(za, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0)
    {
        zip_source_free(source); // closes fp
        zip_discard(za);
        return false;
    }
    const auto idx = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, kCompressionLevel) != 0 ||
        zip_file_set_mtime(za, idx, entryTime, 0) != 0 ||
        zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_DOS, 0) != 0)
    {
        zip_discard(za);
        return false;
    }
    // Writes the archive with the new entry to a temporary file and renames
    // it over the old one; on failure the old archive stays as it was.
    if (zip_close(za) != 0)
    {
        // A failed zip_close leaves the handle allocated, so it still has to be discarded.
        zip_discard(za);
        return false;
    }
    _openForWriting = true;
    return true;
}

void ZipFile::Close() { _openForWriting = false; }

int ZipFile::ExtractAll(std::string folder)
{
    Close();
    if (folder.empty() || folder.size() > kMaxPathLength)
    {
        return -1;
    }
    int error = 0;
    zip_t* za = zip_open(_path.c_str(), ZIP_RDONLY, &error);
    if (za == nullptr)
    {
        return -1;
    }
    std::string base = folder;
    if (base.back() != '/')
    {
        base.push_back('/');
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0)
    {
        zip_discard(za);
        // An empty archive succeeds with 0, and the target folder is not created.
        return count == 0 ? 0 : -1;
    }
    auto fail = [za]() {
        zip_discard(za);
        return -1;
    };
    if (!MakeFolders(folder))
    {
        return fail();
    }
    // Each entry starts from a duplicate of this descriptor, so its walk can close its own copy
    // and leave the root open.
    FdCloser root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
    {
        return fail();
    }
    std::vector<std::string> parts;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 || st.name == nullptr)
        {
            return fail();
        }
        const std::string name(st.name);
        bool isFolder = false;
        // The length limit covers folder plus entry name: a base of "/tmp/out/" has 9 characters,
        // leaving 250 for the name.
        if (!SplitEntryName(name, parts, isFolder) || IsLinkEntry(za, index) ||
            base.size() + name.size() > kMaxPathLength)
        {
            return fail();
        }
        // Walk down from the target folder, never following a link.
        FdCloser dir(::dup(root.Get()));
        if (dir.Get() < 0)
        {
            return fail();
        }
        // For "a/b.txt" only a is walked and b.txt is left for the file open; for "a/b/" both are
        // folders.
        const size_t folderParts = isFolder ? parts.size() : parts.size() - 1;
        for (size_t p = 0; p < folderParts; ++p)
        {
            const int sub = OpenSubFolder(dir.Get(), parts[p]);
            if (sub < 0)
            {
                return fail();
            }
            dir.Reset(sub);
        }
        if (isFolder)
        {
            continue;
        }
        FdCloser out(::openat(dir.Get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                              0600));
        if (out.Get() < 0 || !CopyEntry(za, index, out.Get()))
        {
            return fail();
        }
        // Set after the copy, because writing would move the modification time again.
        if ((st.valid & ZIP_STAT_MTIME) != 0)
        {
            const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
            if (::futimens(out.Get(), times) != 0)
            {
                return fail();
            }
        }
        // Closed by hand to catch an error that the destructor would ignore; Release keeps the
        // destructor from closing it again.
        if (::close(out.Release()) != 0)
        {
            return fail();
        }
    }
    zip_discard(za);
    // Folder entries are included in the count.
    return static_cast<int>(count);
}
}
