/*
 * Finds, creates and prunes per-instrument cache folders, and keeps the list that decides which
 * instruments stay. GetCachingDirectory drives everything under the flash mutex: CachePath checks
 * the names, Unpersist rebuilds m_list from disk, Touch stamps and sorts it, CreateCachePath makes
 * the folders, Evict drops old entries from the tail and Persist writes the list back. That order
 * matters, since Evict relies on the sorting done by Touch. Work on disk starts from a descriptor
 * of the root obtained by OpenRoot, and an empty m_root makes every such operation fail or do
 * nothing.
 */
#include "api/flash/CacheSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "api/flash/FlashBytes.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbLog.h"
#include "hostutil/StringConversion.h"
#include "platform/os/Clock.h"
#include "platform/os/ProgramData.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

namespace {

using flashbytes::Fd;
using flashbytes::GetLE;
using flashbytes::PutLE;

// A NUL-terminated text field of at most size - 1 characters.
std::string TextField(const std::uint8_t* p, std::size_t size) {
  // The search stays inside the field, so an unterminated one cannot run into the next. A 32-byte
  // field holding "abc" and a zero gives 3 characters; one without any zero gives its first 31.
  const void* end = std::memchr(p, 0, size);
  const std::size_t n = end != nullptr ? static_cast<const std::uint8_t*>(end) - p : size - 1;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Splits at '/' and drops empty parts, so "a//b/" gives "a" and "b", and an empty path gives no
// parts.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// "2026-Dec-17 05:23:00.123456" of a time in the cache's format (UTC).
std::string TimeText(std::uint64_t us) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Earlier times must leave here, because the unsigned subtraction below would wrap to a huge
  // value. A time of kUnixEpochUs + 1,500,000 continues as second 1 and microsecond 500,000.
  if (us < CacheSettings::kUnixEpochUs) return "not-a-date-time";
  const std::uint64_t unixUs = us - CacheSettings::kUnixEpochUs;
  const time_t seconds = static_cast<time_t>(unixUs / 1000000u);
  std::tm tm{};
  if (::gmtime_r(&seconds, &tm) == nullptr) return "not-a-date-time";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d.%06u", tm.tm_year + 1900, kMonths[tm.tm_mon],
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<unsigned>(unixUs % 1000000u));
  return text;
}

// Opens (creating it when missing) and checks the cache root; false when it is not ours.
bool OpenRoot(const std::string& root, Fd& fd) {
  // The root ends in '/', which is cut off before opening. The empty test comes first because
  // size() - 1 would wrap on an empty string.
  return !root.empty() && vyx::os::openOwnedFolder(root.substr(0, root.size() - 1), *fd.Out()) == 0;
}

std::string DefaultRoot() {
  const std::string programData = vyx::os::programDataRoot();
  if (programData.empty()) return {};
  const std::string root = programData + "/" + CacheSettings::kRootSuffix;
  // A root of up to kMaxPath (259) characters passes. A longer one becomes empty, which the
  // constructor keeps as "no root".
  return root.size() < CacheSettings::kMaxPath + 1 ? root : std::string{};
}

}  // namespace

CacheSettings::CacheSettings() : CacheSettings(DefaultRoot(), &CacheSettings::SystemNowUs) {}

CacheSettings::CacheSettings(std::string rootPath, Clock now) : m_root(std::move(rootPath)), m_now(std::move(now)) {
  // The slash is added before the length is checked, so it counts: 259 characters without a final
  // '/' become 260 and leave the cache without a root. RelativeToRoot and CachePath depend on the
  // slash being there.
  if (!m_root.empty() && m_root.back() != '/') m_root += '/';
  if (m_root.size() > kMaxPath) m_root.clear();
}

std::uint64_t CacheSettings::SystemNowUs() { return kUnixEpochUs + vyx::os::wallNowUs(); }

std::string CacheSettings::TimeText(std::uint64_t us) { return VYX_API::TimeText(us); }

bool CacheSettings::IsValidComponent(std::string_view name) {
  if (name.empty() || name.size() > kMaxComponent || name == "." || name == "..") return false;
  // The cast to unsigned matters where char is signed: bytes from 0x80 up would otherwise be
  // negative, compare below 0x20 and be refused. The limit of 30 characters also leaves room for
  // the terminating zero in the 32-byte fields of a record.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
  });
}

// Only builds the text and touches nothing on disk. With root "/r/", model "M", serial "S" and mfc
// true the result is "/r/M/S/MFCFactoryCal/". On failure path is left empty.
ReturnStatus CacheSettings::CachePath(std::string& path, const std::string& model, const std::string& serial,
                                      bool mfc) const {
  path.clear();
  if (m_root.empty()) return errorSystemAppDataDirectory;
  if (!IsValidComponent(model) || !IsValidComponent(serial)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: calibration cache refuses instrument name '%s' / '%s'", model.c_str(),
                serial.c_str());
    return errorCreateCachePath;
  }
  path = m_root + model + "/" + serial + "/" + (mfc ? kMfcFolder : kSystemFolder);
  return noError;
}

bool CacheSettings::RelativeToRoot(const std::string& folder, std::string& relative) const {
  relative.clear();
  if (m_root.empty()) return false;
  std::string rest = folder;
  if (!rest.empty() && rest.front() == '/') {
    // Because m_root ends in '/', the prefix match stops at a folder boundary: with root
    // "/a/cache/" the path "/a/cache2/x" does not match. The root itself leaves an empty rest,
    // which is refused below.
    if (rest.compare(0, m_root.size(), m_root) != 0) return false;
    rest.erase(0, m_root.size());
  }
  std::string norm;
  if (vyx::os::normaliseRelativePath(rest, norm) != 0) return false;  // empty, or a ".." on the way
  relative = norm;
  return true;
}

// ------------------------------------------------------------ folders

ReturnStatus CacheSettings::CreateCachePath(const std::string& folder) {
  // filesystem_error derives from std::exception, so its handler has to stand first to give its
  // own status.
  try {
    return CreateCachePathUnguarded(folder);
  } catch (const std::filesystem::filesystem_error& e) {
    VYX_USB_LOG(LOG_ERROR, "errorCreateCachePathBoost: %s", e.what());
    return errorCreateCachePathBoost;
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "errorCreateCachePathStd: %s", e.what());
    return errorCreateCachePathStd;
  } catch (...) {
    return errorCreateCachePathGen;
  }
}

// Walks down from the root one component at a time, opening each folder relative to its parent's
// descriptor. No full path is resolved again on the way, so a link cannot redirect a later step.
ReturnStatus CacheSettings::CreateCachePathUnguarded(const std::string& folder) {
  std::string relative;
  if (!RelativeToRoot(folder, relative)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: CreateCachePath: %s is not below the cache root", folder.c_str());
    return errorCreateCachePath;
  }
  Fd root;
  if (!OpenRoot(m_root, root)) {
    return errorSystemAppDataDirectory;
  }
  // The loop owns and closes one descriptor per level, so it starts from a duplicate and leaves
  // root's own descriptor alone.
  int dir = ::dup(root.Get());
  if (dir < 0) return errorCreateCachePath;
  for (const std::string& part : Components(relative)) {
    // Takes over the descriptor of the level above and closes it when the iteration ends, also on
    // the early returns. After that dir holds only the newly opened level.
    Fd parent(dir);
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link count as a link even when it points at a folder, so it is
    // replaced. A missing component fails the call and simply goes on to mkdirat.
    if (::fstatat(parent.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
      // A file (or a link) where a folder belongs goes; what a link points at stays.
      if (::unlinkat(parent.Get(), part.c_str(), 0) != 0) {
        VYX_USB_LOG(LOG_ERROR, "ERROR: CreateCachePath: cannot remove %s in %s", part.c_str(), folder.c_str());
        return errorDeleteUnsuitableCachePath;
      }
    }
    // EEXIST is the normal case of a folder that is already there. If something else has taken the
    // name meanwhile, the openat below refuses it through O_DIRECTORY and O_NOFOLLOW.
    if (::mkdirat(parent.Get(), part.c_str(), 0700) != 0 && errno != EEXIST) return errorCreateCachePath;
    dir = ::openat(parent.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return errorCreateCachePath;
  }
  ::close(dir);
  return noError;
}

ReturnStatus CacheSettings::RemoveCachePath(const std::string& folder) {
  VYX_USB_LOG(LOG_FFS, "RemoveCachePath: %s", folder.c_str());
  // The whole root is emptied (an old cache is thrown away); anything else must lie below it.
  const bool wholeRoot = !m_root.empty() && (folder == m_root || folder + "/" == m_root);
  // Stays empty for the whole root. RelativeToRoot also leaves it empty when it refuses a path, so
  // the return below is what keeps a refused path from emptying the cache.
  std::string relative;
  if (!wholeRoot && !RelativeToRoot(folder, relative)) {
    VYX_USB_LOG(LOG_ERROR, "RemoveCachePath: %s is not below the cache root, nothing removed", folder.c_str());
    return noError;
  }
  Fd root;
  if (!OpenRoot(m_root, root)) {
    VYX_USB_LOG(LOG_ERROR, "RemoveCachePath: %s: the cache root is not available", folder.c_str());
    return noError;
  }
  std::size_t removed = 0;
  const int rc = vyx::os::removeBelow(root.Get(), relative, removed);
  if (rc != 0) VYX_USB_LOG(LOG_ERROR, "RemoveCachePath: %s", std::strerror(rc));
  VYX_USB_LOG(LOG_FFS, "%d cache file objects deleted", static_cast<int>(removed));
  return noError;
}

// ------------------------------------------------------------ the recently-used list

ReturnStatus CacheSettings::GetCachingDirectory(std::wstring& path, const std::string& model,
                                                const std::string& serial, bool mfc) {
  path.clear();
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "GetCachingDirectory");
  if (!flash) return errorGetCachingDirectoryGen;
  try {
    std::string folder;
    // Names are checked before the list is read, so a refused instrument leaves neither a record
    // nor a folder behind.
    if (const ReturnStatus status = CachePath(folder, model, serial, mfc)) return status;
    if (const ReturnStatus status = Unpersist()) return status;
    Touch(model, serial);
    // Both folders are made whatever mfc says; mfc only selects the one returned.
    for (const char* sub : {kSystemFolder, kMfcFolder}) {
      if (const ReturnStatus status = CreateCachePath(m_root + model + "/" + serial + "/" + sub)) return status;
    }
    // Runs after Touch, so the instrument being asked for already carries the current time when
    // ages are compared.
    Evict();
    if (const ReturnStatus status = Persist()) return status;
    path = string2wstring(folder);
    return noError;
  } catch (const std::filesystem::filesystem_error& e) {
    VYX_USB_LOG(LOG_ERROR, "errorGetCachingDirectoryBoost: %s", e.what());
    return errorGetCachingDirectoryBoost;
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "errorGetCachingDirectoryStd: %s", e.what());
    return errorGetCachingDirectoryStd;
  } catch (...) {
    return errorGetCachingDirectoryGen;
  }
}

ReturnStatus CacheSettings::Unpersist() {
  // The list is read anew on each call, because another process may have rewritten the file since.
  m_list.clear();
  Fd root;
  if (!OpenRoot(m_root, root)) {
    return errorSystemAppDataDirectory;
  }
  Fd file;
  // A file that cannot be opened counts as an empty list, which is how a new cache starts.
  if (vyx::os::openBelow(root.Get(), kMruFile, O_RDONLY, false, *file.Out()) != 0) return noError;
  std::string bytes;
  // Reads at most 16 + 80 * 100 = 8,016 bytes, however long the file is.
  vyx::os::readUpTo(file.Get(), kHeaderBytes + kRecordBytes * kMruCapacity, bytes);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (bytes.size() < 4) return noError;
  const auto version = static_cast<std::uint32_t>(GetLE(p, 4));
  // An older format empties the whole cache, folders included. A newer version, or a count above
  // 100, only leaves the list empty: the folders stay, and the next Persist writes the file in
  // this version.
  if (version < kMruVersion) {
    VYX_USB_LOG(LOG_FFS, "Prior cache version detected: %d, updating calibration cache to version %d",
                static_cast<int>(version), static_cast<int>(kMruVersion));
    RemoveCachePath(m_root);
    return noError;
  }
  if (version == kMruVersion && bytes.size() >= kHeaderBytes) {
    const auto count = static_cast<std::uint32_t>(GetLE(p + 4, 4));
    if (count <= kMruCapacity) {
      for (std::uint32_t i = 0; i < count; ++i) {
        // Record 2 starts at 16 + 80 * 2 = 176 and needs a file of at least 256 bytes; otherwise
        // reading stops with records 0 and 1.
        const std::size_t at = kHeaderBytes + kRecordBytes * i;
        if (at + kRecordBytes > bytes.size()) break;  // a short file: the records it holds
        MruRecord r;
        r.lastUseUs = GetLE(p + at, 8);
        r.model = TextField(p + at + 16, 32);
        r.serial = TextField(p + at + 48, 32);
        // A record whose names are not plain path components is dropped: no folder is
        // ever built from it.
        if (IsValidComponent(r.model) && IsValidComponent(r.serial)) m_list.push_back(std::move(r));
      }
    }
  }
  Dump("after unpersist");
  return noError;
}

// Updates the matching record or inserts a new one, then sorts by last use, newest first. The sort
// is stable and new records go in at the front, so a new one stays ahead of others with the same
// time.
void CacheSettings::Touch(const std::string& model, const std::string& serial) {
  const std::uint64_t now = m_now();
  const auto it = std::find_if(m_list.begin(), m_list.end(),
                               [&](const MruRecord& r) { return r.model == model && r.serial == serial; });
  if (it != m_list.end()) {
    it->lastUseUs = now;
  } else {
    m_list.insert(m_list.begin(), MruRecord{now, model, serial});
    Dump("after add");
  }
  std::stable_sort(m_list.begin(), m_list.end(),
                   [](const MruRecord& a, const MruRecord& b) { return a.lastUseUs > b.lastUseUs; });
  Dump("after sort");
}

// Removes from the tail while more than ten records remain and the last is over three days old.
// With 12 records whose last two are four days old (345,600,000,000 us against 259,200,000,000)
// both go and ten stay. The first record young enough ends the loop, as those before it are no
// older.
void CacheSettings::Evict() {
  const std::uint64_t now = m_now();
  while (m_list.size() > kKeptWithoutAgeCheck) {
    const MruRecord& oldest = m_list.back();
    // A last use later than now, as after the clock was set back, would wrap the unsigned
    // difference and look ancient, so it ends the pruning instead.
    if (now <= oldest.lastUseUs || now - oldest.lastUseUs <= kEvictionAgeUs) break;
    // oldest refers into m_list, so the folder is removed before the record is popped.
    RemoveCachePath(m_root + oldest.model + "/" + oldest.serial + "/");
    m_list.pop_back();
  }
}

ReturnStatus CacheSettings::Persist() {
  Fd root;
  if (!OpenRoot(m_root, root)) {
    return errorSystemAppDataDirectory;
  }
  // The list is sorted newest first, so if it exceeds 100 records the least recently used ones are
  // left out.
  const std::size_t count = std::min<std::size_t>(kMruCapacity, m_list.size());
  // The zero fill supplies the unused bytes 8 to 15 of each record and the padding after the
  // names. Three records take 16 + 240 = 256 bytes.
  std::vector<std::uint8_t> bytes(kHeaderBytes + kRecordBytes * count, 0);
  PutLE(bytes.data(), kMruVersion, 4);
  PutLE(bytes.data() + 4, count, 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* r = bytes.data() + kHeaderBytes + kRecordBytes * i;
    PutLE(r, m_list[i].lastUseUs, 8);
    // Copying at most 31 bytes keeps the last byte of the field zero, the terminator that
    // TextField looks for.
    std::memcpy(r + 16, m_list[i].model.data(), std::min<std::size_t>(31, m_list[i].model.size()));
    std::memcpy(r + 48, m_list[i].serial.data(), std::min<std::size_t>(31, m_list[i].serial.size()));
  }
  Fd file;
  if (vyx::os::openBelow(root.Get(), kMruFile, O_WRONLY | O_CREAT | O_TRUNC, false, *file.Out()) != 0) {
    return errorFileCreateMRU;
  }
  if (vyx::os::writeAll(file.Get(), bytes.data(), bytes.size()) != 0) return errorFileCreateMRU;
  // The cache is the user's alone: the file keeps mode 0600 whoever created it first.
  if (::fchmod(file.Get(), 0600) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot set the permissions of %s%s: %s", m_root.c_str(), kMruFile,
                std::strerror(errno));
    return errorUnableToSetFilePermissions;
  }
  return noError;
}

void CacheSettings::Dump(const char* label) const {
  GlobalLogger& log = GLOGGER();
  // Checks both masks first, so no time text is formatted when the listing is switched off.
  if (!log.isSetCurrentOptionMask(OPT_DEBUG_FILES) || !log.isSetCurrentLogMask(LOG_USBFLASH)) return;
  log.logMessage(LOG_USBFLASH, "Flash MRU: %s", label);
  for (std::size_t i = 0; i < m_list.size(); ++i) {
    log.logMessage(LOG_USBFLASH, "%2d: %10s %10s %s", static_cast<int>(i), m_list[i].model.c_str(),
                   m_list[i].serial.c_str(), TimeText(m_list[i].lastUseUs).c_str());
  }
}

}  // namespace VYX_API
