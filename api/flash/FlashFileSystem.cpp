/*
 * Keeps named files in one area of a flash device, mirrors them in a host cache folder, and serves
 * reads from that mirror. Synchronize compares the 16-byte generation id on the flash with the one
 * in memory or in the cache index, and copies everything from the flash when they differ. Adding
 * and removing change m_toc and the counters in m_header; Commit then writes the data, table and
 * header and draws a new id. Mount must succeed before files can be used. Public operations hold
 * the re-entrant flash mutex, so they may call one another.
 */
#include "api/flash/FlashFileSystem.h"

// Directory header (page 0 of the area, little-endian; bytes not listed are 0xFF):
//   0 CRC-32 of bytes 4..255   4 magic 0xDADADADA   8 generation id (16 bytes)
//  24 256   28 0   32 flash kind (0 system, 1 module)   40 creation time   48 last commit
//  56 0   60 next free data page   64 discarded pages   68 used pages   72 32   76 8,192
//  80 data pages   84 256   88 files   92 256   96 table length   100 table CRC-32
// 104 bytes added since the format (u64)   112 commit counter   116 0   120 4,096   124 0 (u64)
// Used pages are the pages of the listed files; next free = used + discarded.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <boost/uuid/random_generator.hpp>

#include "api/flash/FlashBytes.h"
#include "api/flash/FlashDevice.h"
#include "api/hardware/MfcBoardRevision.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbLog.h"
#include "hostutil/Checksum.h"
#include "hostutil/StringConversion.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

// Holds one random generator for the life of the file system; each Commit that has something to
// write draws its generation id from it.
struct FlashFileSystem::GenerationSource {
  boost::uuids::random_generator generator;
};

namespace {

constexpr std::uint64_t kUsPerSecond = 1000000u;

using flashbytes::Fd;
using flashbytes::Get32;

// Reads exactly size bytes; false on a short file or a failed read.
bool ReadExact(int fd, std::uint8_t* out, std::size_t size) {
  // read may deliver fewer bytes than asked, so the loop goes on until all have arrived. An
  // interrupted call is repeated, while end of file (0) counts as failure.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ComputeCRC32 takes the length first; this wrapper takes the data first and fixes the last
// argument at 0, so checksums of headers, tables and files are all formed alike.
std::uint32_t Crc(const std::uint8_t* data, std::uint32_t length) { return Checksum::ComputeCRC32(length, data, 0); }

// Magic and header CRC-32: what tells a directory from erased or foreign pages.
bool HeaderIntact(const std::uint8_t* h) {
  // The checksum starts at byte 4 because bytes 0 to 3 hold the checksum itself.
  return Get32(h + FlashFileSystem::H_MAGIC) == FlashFileSystem::MAGIC &&
         Get32(h + FlashFileSystem::H_CRC) == Crc(h + 4, FlashFileSystem::HEADER_BYTES - 4);
}

}  // namespace

// The cache and the file system get the same clock, so add times are in the format from which
// WriteCacheFile subtracts kUnixEpochUs.
FlashFileSystem::FlashFileSystem(FlashDevice* device, std::uint32_t startKiB, std::uint32_t sizeKiB)
    : FlashFileSystem(device, startKiB, sizeKiB, std::make_unique<CacheSettings>(), &CacheSettings::SystemNowUs) {}

// Converts KiB to 4 KiB sub-sectors and 256-byte pages: start 1,024 and size 512 give first
// sub-sector 256, first page 4,096 and 2,048 pages, of which 2,016 remain for data after the 32
// directory pages. m_buffer spans the whole data area, so any file that fits the flash fits it
// too. An area no larger than the directory has no data pages.
FlashFileSystem::FlashFileSystem(FlashDevice* device, std::uint32_t startKiB, std::uint32_t sizeKiB,
                                 std::unique_ptr<CacheSettings> cache, Clock now)
    : m_device(device),
      m_firstSubSector(startKiB / 4),
      m_subSectors(sizeKiB / 4),
      m_firstPage(m_firstSubSector * 16),
      m_pages(m_subSectors * 16),
      m_dataPages(m_pages > DIRECTORY_PAGES ? m_pages - DIRECTORY_PAGES : 0),
      m_toc(m_dataPages),
      m_buffer(std::size_t{m_dataPages} * PAGE_BYTES),
      m_cache(std::move(cache)),
      m_now(std::move(now)),
      m_random(std::make_unique<GenerationSource>()) {
  // From here on the device refuses writes and erases below this area.
  if (m_device != nullptr) m_device->SetProtectedStart(m_firstSubSector, m_firstPage);
  ResetDirectory();
}

// Defined here, where GenerationSource is complete, because deleting it through the unique_ptr
// needs the full type.
FlashFileSystem::~FlashFileSystem() = default;

bool FlashFileSystem::IsMfc() const { return m_device != nullptr && m_device->Kind() == FlashDevice::KIND_MFC; }

// ------------------------------------------------------------ header image

std::uint32_t FlashFileSystem::HeaderWord(HeaderField field) const { return Get32(m_header.data() + field); }

std::uint64_t FlashFileSystem::HeaderTime(HeaderField field) const {
  return flashbytes::GetLE(m_header.data() + field, 8);
}

void FlashFileSystem::SetWord(HeaderField field, std::uint32_t value) {
  flashbytes::PutLE(m_header.data() + field, value, 4);
}

void FlashFileSystem::SetTime(HeaderField field, std::uint64_t value) {
  flashbytes::PutLE(m_header.data() + field, value, 8);
}

// Builds an empty directory in memory and drops uncommitted changes along with the dirty flag. The
// generation id stays all 0xFF, which no random UUID from Commit can equal, so the next comparison
// in Synchronize finds a difference unless the cache index supplies a matching id. The cache path
// must also be obtained again afterwards.
void FlashFileSystem::ResetDirectory() {
  m_header.fill(0xFF);
  SetWord(H_MAGIC, MAGIC);
  SetWord(H_CONST_24, 256);
  SetWord(H_CONST_28, 0);
  SetWord(H_FLASH_KIND, IsMfc() ? 1u : 0u);
  SetWord(H_CONST_56, 0);
  SetWord(H_NEXT_FREE, 0);
  SetWord(H_DISCARDED, 0);
  SetWord(H_USED, 0);
  SetWord(H_DIRECTORY_PAGES, DIRECTORY_PAGES);
  SetWord(H_DIRECTORY_BYTES, DIRECTORY_BYTES);
  SetWord(H_DATA_PAGES, m_dataPages);
  SetWord(H_PAGE_SIZE, PAGE_BYTES);
  SetWord(H_FILES, 0);
  SetWord(H_CONST_92, 256);
  SetTime(H_BYTES_ADDED, 0);
  SetWord(H_COMMITS, 0);
  SetWord(H_CONST_116, 0);
  SetWord(H_CONST_120, 4096);
  SetTime(H_CONST_124, 0);
  m_table.fill(0xFF);
  m_toc.Clear();
  m_loaded = false;
  m_dirty = false;
  m_cachePathValid = false;
}

bool FlashFileSystem::HeaderAcceptable(const std::uint8_t* h) const {
  if (!HeaderIntact(h)) return false;
  // Counts that steer reads and page arithmetic must describe a directory of this area.
  const std::uint64_t files = Get32(h + H_FILES);
  // The sums and products are formed in 64 bits so that damaged counts cannot wrap into plausible
  // ones: used 0xFFFFFFFF plus discarded 1 is 4,294,967,296 here, but would be 0 in 32 bits.
  const std::uint64_t length = Get32(h + H_TABLE_LENGTH);
  const std::uint64_t nextFree = Get32(h + H_NEXT_FREE);
  const std::uint64_t used = Get32(h + H_USED);
  const std::uint64_t discarded = Get32(h + H_DISCARDED);
  return files <= FlashTableOfContents::MAX_FILES && length == files * FlashTableOfContents::ENTRY_BYTES &&
         length <= FlashTableOfContents::MAX_TABLE_BYTES && nextFree <= m_dataPages && used + discarded == nextFree;
}

// Checks the table against the header: no file may reach past the next free page, and the files'
// pages must add up to the used count. CopyFileToCache and Commit later use these page numbers
// without checking them again.
bool FlashFileSystem::EntriesAgree() const {
  std::uint64_t sum = 0;
  const std::uint32_t nextFree = HeaderWord(H_NEXT_FREE);
  for (const FlashFileEntry& e : m_toc.Entries()) {
    const std::uint32_t pages = FlashTableOfContents::PagesOf(e.size);
    if (std::uint64_t{e.firstPage} + pages > nextFree) return false;
    sum += pages;
  }
  return sum == HeaderWord(H_USED);
}

// Expects m_header to be loaded and accepted already, since the checksum to compare comes from it
// and HeaderAcceptable has limited length to the table's size.
bool FlashFileSystem::LoadTable(std::uint32_t length) {
  if (Crc(m_table.data(), length) != HeaderWord(H_TABLE_CRC)) return false;
  if (!m_toc.Load(m_table.data(), length)) return false;
  return EntriesAgree();
}

// ------------------------------------------------------------ cache folder and files

ReturnStatus FlashFileSystem::GetCachePath(std::wstring& path, bool force) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "GetCachePath");
  if (!flash) return kLockFailure;
  const std::uint64_t now = m_now();
  // A clock that has gone backwards counts as stale too; without the first test the unsigned
  // difference would wrap. Asking the cache again also refreshes this instrument's last-use time,
  // which keeps its folder from being evicted.
  const bool stale = now < m_cachePathTimeUs || now - m_cachePathTimeUs > kCachePathLifetimeS * kUsPerSecond;
  if (!m_cachePathValid || force || stale) {
    std::wstring folder;
    const ReturnStatus status = m_cache->GetCachingDirectory(folder, m_model, m_serial, IsMfc());
    if (status != noError) return status;
    // The wide form goes to callers, the narrow one to the file functions. Both are replaced only
    // after success.
    m_cachePath = folder;
    m_cacheFolder = wstring2string(folder);
    m_cachePathTimeUs = now;
    m_cachePathValid = true;
  }
  path = m_cachePath;
  return noError;
}

namespace {

// Opens name in the cache folder (folder ends in '/'); the error number or 0.
int OpenInFolder(const std::string& folder, const std::string& name, int flags, Fd& file) {
  // The final '/' is cut off below, so a folder shorter than two characters would leave an empty
  // path to open.
  if (folder.size() < 2) return ENOENT;
  Fd dir;
  if (const int rc = vyx::os::openOwnedFolder(folder.substr(0, folder.size() - 1), *dir.Out())) return rc;
  return vyx::os::openBelow(dir.Get(), name, flags | O_CLOEXEC, false, *file.Out());
}

}  // namespace

// The name is checked before it becomes part of a path. GetCachePath is called for its effect on
// m_cacheFolder, which OpenInFolder then uses; the local wide path is not needed.
ReturnStatus FlashFileSystem::WriteCacheFile(const std::string& name, const std::uint8_t* data,
                                             std::uint32_t length, std::uint64_t timeUs) {
  VYX_USB_LOG(LOG_FFS, "Updating cache: %s", name.c_str());
  if (!FlashTableOfContents::IsValidName(name)) return errorCreateCachedDataFile;
  std::wstring folder;
  if (const ReturnStatus status = GetCachePath(folder, false)) return status;
  Fd file;
  if (OpenInFolder(m_cacheFolder, name, O_WRONLY | O_CREAT | O_TRUNC, file) != 0 ||
      vyx::os::writeAll(file.Get(), data, length) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot write cache file %s%s", m_cacheFolder.c_str(), name.c_str());
    return errorCreateCachedDataFile;
  }
  // The cache is the user's alone, whoever created the file first.
  if (::fchmod(file.Get(), 0600) != 0) return CacheSettings::errorUnableToSetFilePermissions;
  const std::uint64_t epoch = CacheSettings::kUnixEpochUs;
  // Two branches keep the unsigned subtraction from wrapping. 1,500,000 us after the epoch gives
  // second 1, and 2,500,000 us before it gives -2, the fraction being dropped.
  const std::int64_t seconds = timeUs >= epoch ? static_cast<std::int64_t>((timeUs - epoch) / kUsPerSecond)
                                               : -static_cast<std::int64_t>((epoch - timeUs) / kUsPerSecond);
  // Only the modification time is set, to the time the file was added; UTIME_OMIT leaves the
  // access time alone. A failure here is logged, but the cached contents still count as written.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  if (::futimens(file.Get(), times) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot set the time of cache file %s: %s", name.c_str(), std::strerror(errno));
  }
  return noError;
}

// Leaves the contents in m_buffer, overwriting what was there, and callers take them from it. A
// shorter file counts as missing; a longer one is judged by its first length bytes, so the
// checksum decides.
ReturnStatus FlashFileSystem::ReadCacheFile(const std::string& name, std::uint32_t length, std::uint32_t crc) {
  if (length > m_buffer.size() || !FlashTableOfContents::IsValidName(name)) return errorReadFileMissing;
  std::wstring folder;
  if (const ReturnStatus status = GetCachePath(folder, false)) return status;
  Fd file;
  if (OpenInFolder(m_cacheFolder, name, O_RDONLY, file) != 0 || !ReadExact(file.Get(), m_buffer.data(), length)) {
    return errorReadFileMissing;
  }
  return Crc(m_buffer.data(), length) == crc ? noError : errorReadErrorCRC;
}

ReturnStatus FlashFileSystem::LoadCacheIndex() {
  std::wstring folder;
  if (const ReturnStatus status = GetCachePath(folder, false)) return status;
  Fd file;
  // A missing or unusable index is no error: the directory stays empty and Synchronize then finds
  // another generation id and reads the flash.
  if (OpenInFolder(m_cacheFolder, kCacheIndex, O_RDONLY, file) != 0) return noError;
  std::array<std::uint8_t, HEADER_BYTES> header{};
  if (!ReadExact(file.Get(), header.data(), header.size()) || !HeaderAcceptable(header.data())) {
    ResetDirectory();
    return noError;
  }
  m_header = header;
  // The header must be in m_header first, because LoadTable takes the table checksum and the page
  // counts from there.
  const std::uint32_t length = HeaderWord(H_TABLE_LENGTH);
  m_table.fill(0xFF);
  if (!ReadExact(file.Get(), m_table.data(), length) || !LoadTable(length)) {
    VYX_USB_LOG(LOG_FFS, "FlashFileSystem: %s%s is not usable", m_cacheFolder.c_str(), kCacheIndex);
    ResetDirectory();
    return noError;
  }
  m_loaded = true;
  return noError;
}

// Writes the header and the whole fixed-size table, including the 0xFF bytes after the entries.
// LoadCacheIndex reads back only the length named in the header.
ReturnStatus FlashFileSystem::SaveCacheIndex() {
  std::wstring folder;
  if (const ReturnStatus status = GetCachePath(folder, false)) return status;
  Fd file;
  if (OpenInFolder(m_cacheFolder, kCacheIndex, O_WRONLY | O_CREAT | O_TRUNC, file) != 0 ||
      vyx::os::writeAll(file.Get(), m_header.data(), m_header.size()) != 0 ||
      vyx::os::writeAll(file.Get(), m_table.data(), m_table.size()) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot write %s%s", m_cacheFolder.c_str(), kCacheIndex);
    return errorCreateCacheIndex;
  }
  if (::fchmod(file.Get(), 0600) != 0) return CacheSettings::errorUnableToSetFilePermissions;
  return noError;
}

// ------------------------------------------------------------ flash side

ReturnStatus FlashFileSystem::ReadDirectoryFromFlash() {
  ReturnStatus status = m_device->ReadPage(m_firstPage, m_header.data());
  if (status != noError) {
    ResetDirectory();
    return status;
  }
  if (!HeaderAcceptable(m_header.data())) {
    ResetDirectory();
    return errorInconsistentFileSystem;
  }
  const std::uint32_t length = HeaderWord(H_TABLE_LENGTH);
  m_table.fill(0xFF);
  status = m_device->ReadBytes(m_firstPage + 1, m_table.data(), length);
  if (status != noError) {
    ResetDirectory();
    return status;
  }
  if (!LoadTable(length)) {
    ResetDirectory();
    return errorInconsistentFileSystem;
  }
  m_loaded = true;
  return noError;
}

// Checks the flash contents before they reach the cache, so a damaged file does not replace a
// cached copy. The add time from the directory becomes the cached file's modification time.
ReturnStatus FlashFileSystem::CopyFileToCache(std::size_t position) {
  if (position >= m_toc.Count()) return errorIndexNotFound;
  const FlashFileEntry entry = m_toc.Entries()[position];
  if (const ReturnStatus status = m_device->ReadBytes(DataPageToFlash(entry.firstPage), m_buffer.data(), entry.size)) {
    return status;
  }
  if (Crc(m_buffer.data(), entry.size) != entry.crc) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: flash file %s does not match its CRC-32", entry.name.c_str());
    return errorReadErrorCRC;
  }
  return WriteCacheFile(entry.name, m_buffer.data(), entry.size, entry.addedUs);
}

// Erases the directory as well as the data, so callers must rewrite both; Format and Pack do so
// through Commit.
ReturnStatus FlashFileSystem::EraseArea() { return m_device->EraseSubSectors(m_firstSubSector, m_subSectors); }

// Makes memory and cache agree with the flash, or formats it. format erases unconditionally, while
// formatIfInvalid does so only when page 0 holds no intact header. Mount passes false for
// requireMounted because it runs this before setting m_mounted.
ReturnStatus FlashFileSystem::Synchronize(bool format, bool formatIfInvalid, bool requireMounted) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "Synchronize");
  if (!flash) return kLockFailure;
  if (m_device == nullptr || (requireMounted && !m_mounted)) return errorNotMounted;
  if (!format) {
    // The header goes into a local array, so the directory in memory survives when the ids turn
    // out equal.
    std::array<std::uint8_t, HEADER_BYTES> onFlash{};
    ReturnStatus status = m_device->ReadPage(m_firstPage, onFlash.data());
    if (status == noError && !HeaderIntact(onFlash.data())) status = errorInconsistentFileSystem;
    // A read that fails for another reason is returned even with formatIfInvalid, so a transfer
    // error never causes a format.
    if (status != noError && !(status == errorInconsistentFileSystem && formatIfInvalid)) return status;
    if (status == noError) {
      if (!m_loaded) {
        ResetDirectory();
        if (const ReturnStatus index = LoadCacheIndex()) return index;
      }
      // Equal ids mean the directory in memory belongs to what is on the flash, and changes not
      // yet committed are kept. With different ids the flash wins and such changes are lost in the
      // reset.
      if (std::equal(onFlash.begin() + H_GENERATION, onFlash.begin() + H_GENERATION + 16,
                     m_header.begin() + H_GENERATION)) {
        return noError;
      }
      ResetDirectory();
      if (const ReturnStatus read = ReadDirectoryFromFlash()) return read;
      for (std::size_t i = 0; i < m_toc.Count(); ++i) {
        if (const ReturnStatus copy = CopyFileToCache(i)) return copy;
      }
      // Saved only after every file has been copied, so an index on disk is not written ahead of
      // the files it lists.
      return SaveCacheIndex();
    }
  }
  return Format();
}

// Erases the area and commits an empty directory. The closing Synchronize gets false for format
// and formatIfInvalid, so it cannot come back here.
ReturnStatus FlashFileSystem::Format() {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "Format");
  if (!flash) return kLockFailure;
  if (m_device == nullptr) return errorNotMounted;
  if (const ReturnStatus status = EraseArea()) return status;
  ResetDirectory();
  SetTime(H_CREATED, m_now());
  // Commit returns at once unless the directory is marked as changed.
  m_dirty = true;
  if (const ReturnStatus status = Commit()) return status;
  m_loaded = true;
  return Synchronize(false, false, false);
}

// Writes in a fixed order: file data, then the table, then the header page. m_dirty is cleared
// last, so after a failure the next call tries again.
ReturnStatus FlashFileSystem::Commit() {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "Commit");
  if (!flash) return kLockFailure;
  if (!m_dirty) return noError;
  if (m_device == nullptr) return errorNotMounted;
  // The new id is how every other cache of this instrument notices that the flash has changed.
  const boost::uuids::uuid generation = m_random->generator();
  std::copy(generation.begin(), generation.end(), m_header.begin() + H_GENERATION);
  SetTime(H_COMMITTED, m_now());
  SetWord(H_COMMITS, HeaderWord(H_COMMITS) + 1);

  if (IsMfc() && m_mfcBoardRevision == Mfc18BoardRevision_RevB) {
    // This module's flash is erased whole at every commit, so every file is written
    // again, not only the new ones.
    for (FlashFileEntry& e : m_toc.Entries()) e.dirty = 1;
    if (const ReturnStatus status = EraseArea()) return status;
  }
  for (const FlashFileEntry& e : m_toc.Entries()) {
    if (e.dirty == 0) continue;
    // File contents come from the cache, not the flash, because Pack and the branch above have
    // already erased the flash copy. Any file marked dirty must therefore have been written to the
    // cache first.
    if (const ReturnStatus status = ReadCacheFile(e.name, e.size, e.crc)) return status;
    VYX_USB_LOG(LOG_FFS, "Committing %s (%d bytes) starting at logical flash page %d, physical page %d",
                e.name.c_str(), static_cast<int>(e.size), static_cast<int>(e.firstPage),
                static_cast<int>(DataPageToFlash(e.firstPage)));
    if (const ReturnStatus status = m_device->WriteBytes(DataPageToFlash(e.firstPage), m_buffer.data(), e.size)) {
      return status;
    }
  }
  if (!IsMfc()) {
    // Programming flash can only clear bits, so the old header and table have to be erased before
    // new ones can take their place.
    if (const ReturnStatus status = m_device->EraseSubSectors(m_firstSubSector, 1)) return status;
  }
  std::uint32_t length = 0, crc = 0;
  // Fills m_table and yields the length and checksum that the header needs, so it comes before the
  // header fields are set.
  m_toc.Serialise(m_table.data(), length, crc);
  for (FlashFileEntry& e : m_toc.Entries()) e.dirty = 0;
  SetWord(H_FILES, static_cast<std::uint32_t>(m_toc.Count()));
  SetWord(H_TABLE_LENGTH, length);
  SetWord(H_TABLE_CRC, crc);
  if (length > 0) {
    if (const ReturnStatus status = m_device->WriteBytes(m_firstPage + 1, m_table.data(), length)) return status;
  }
  // Computed once all other header fields have their final values. The page is written last, so if
  // writing stops after the erase above, page 0 has no valid checksum and HeaderIntact refuses it.
  SetWord(H_CRC, Crc(m_header.data() + 4, HEADER_BYTES - 4));
  if (const ReturnStatus status = m_device->WritePage(m_firstPage, m_header.data())) return status;
  if (const ReturnStatus status = SaveCacheIndex()) return status;
  if (m_device->IsSimulated() && !m_device->SaveImage()) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cannot save the simulated flash image %s", m_device->ImagePath().c_str());
    return errorFlashWriteFailure;
  }
  m_dirty = false;
  return noError;
}

// Reclaims the discarded pages by moving all files together at the start of the data area. The
// contents are rewritten from the cache, which the callers' earlier Synchronize has brought up to
// date.
ReturnStatus FlashFileSystem::Pack() {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "Pack");
  if (!flash) return kLockFailure;
  if (!m_mounted || m_device == nullptr) return errorNotMounted;
  VYX_USB_LOG(LOG_FFS, "Packing flash filesystem...");
  std::uint64_t sum = 0;
  for (FlashFileEntry& e : m_toc.Entries()) {
    // Files are laid end to end in list order: with 3, 2 and 4 pages they start at 0, 3 and 5, and
    // the next free page becomes 9.
    e.firstPage = static_cast<std::uint32_t>(sum);
    e.dirty = 1;
    sum += FlashTableOfContents::PagesOf(e.size);
  }
  m_toc.Dump("after pack");
  // Checked before anything is erased; a used count that disagrees with the entries stops the
  // packing.
  if (sum != HeaderWord(H_USED)) return errorInconsistentState;
  SetWord(H_NEXT_FREE, static_cast<std::uint32_t>(sum));
  SetWord(H_DISCARDED, 0);
  if (const ReturnStatus status = EraseArea()) return status;
  m_dirty = true;
  if (const ReturnStatus status = Commit()) return status;
  m_loaded = true;
  if (const ReturnStatus status = Synchronize(false, false, false)) return status;
  VYX_USB_LOG(LOG_FFS, "Packing flash filesystem - DONE");
  return noError;
}

// ------------------------------------------------------------ operations

ReturnStatus FlashFileSystem::Mount(const std::string& model, const std::string& serial, bool format) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "Mount");
  if (!flash) return kLockFailure;
  if (m_device == nullptr) return errorNotMounted;
  // Cut to 31 characters, one more than the cache accepts. A longer name is therefore refused by
  // GetCachePath and not shortened into that of another instrument.
  m_model = model.substr(0, 31);
  m_serial = serial.substr(0, 31);
  m_mountName = ("QVN_VYX_USB_" + m_model + "_" + m_serial).substr(0, 95);
  std::wstring folder;
  // Forced, because the names may have changed since the path was last obtained.
  ReturnStatus status = GetCachePath(folder, true);
  if (status != noError) {
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Mount(model=%s, serial=%s, fmt=%d) - GetCachePath returned %s (%d)",
                model.c_str(), serial.c_str(), format ? 1 : 0, GetErrorString(status), status);
    return status;
  }
  status = Synchronize(format, format, false);
  if (status != noError) {
    ResetDirectory();
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Mount(model=%s, serial=%s, fmt=%d) - returned %s (%d)", model.c_str(),
                serial.c_str(), format ? 1 : 0, GetErrorString(status), status);
    return status;
  }
  m_mounted = true;
  VYX_USB_LOG(LOG_FFS, "FlashFileSystem::Mount(model=%s, serial=%s, fmt=%d) - success", model.c_str(),
              serial.c_str(), format ? 1 : 0);
  return noError;
}

// Reads the host file whole and hands it to AddFileFromMemoryBuffer, which checks the name and
// does the rest. An empty file passes through here and is refused there for its size.
ReturnStatus FlashFileSystem::AddFile(const std::wstring& hostPath, const std::string& name, bool commit) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "AddFile");
  if (!flash) return kLockFailure;
  if (hostPath.empty() || name.empty()) return errorBadArgument;
  std::vector<std::uint8_t> contents;
  try {
    const std::filesystem::path path(wstring2string(hostPath));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return errorImportFileNotFound;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return errorImportFileReadError;
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > std::uintmax_t{m_dataPages} * PAGE_BYTES) return errorUnsupportedFileSize;
    contents.resize(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(size))) {
      return errorImportFileReadError;
    }
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::AddFile(%s) - %s", name.c_str(), e.what());
    return errorImportFileError;
  }
  return AddFileFromMemoryBuffer(contents.data(), static_cast<std::uint32_t>(contents.size()), name, commit);
}

ReturnStatus FlashFileSystem::AddFileFromMemoryBuffer(const std::uint8_t* data, std::uint32_t length,
                                                      const std::string& name, bool commit) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "AddFileFromMemoryBuffer");
  if (!flash) return kLockFailure;
  if (!FlashTableOfContents::IsValidName(name)) return errorBadArgument;
  if (length == 0 || length > std::uint64_t{m_dataPages} * PAGE_BYTES) return errorUnsupportedFileSize;
  if (data == nullptr) return errorBadArgument;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;

  // Every refusal comes before the directory changes, so a replaced file stays listed
  // when its successor is refused.
  FlashFileEntry old;
  const bool replacing = m_toc.Find(name, &old) != 0;
  const std::int64_t oldPages = replacing ? FlashTableOfContents::PagesOf(old.size) : 0;
  const std::int64_t pages = FlashTableOfContents::PagesOf(length);
  const std::int64_t dataPages = m_dataPages;
  // The pages of a file being replaced count as free. With 100 data pages, 90 used, 10 of them by
  // the old file, a successor of 20 pages just fits: 100 - (90 - 10) = 20. Signed 64-bit values
  // keep the differences from wrapping.
  if (dataPages - (std::int64_t{HeaderWord(H_USED)} - oldPages) < pages) return errorInsufficientSpace;
  if (m_toc.Count() - (replacing ? 1 : 0) >= FlashTableOfContents::MAX_FILES) return errorTooManyFiles;
  const std::uint32_t crc = Crc(data, length);
  const std::uint64_t now = m_now();
  // The cache file has to exist before Pack or Commit runs, since both take file contents from the
  // cache.
  if (const ReturnStatus status = WriteCacheFile(name, data, length, now)) return status;

  if (replacing) {
    m_toc.Remove(name);
    // The old pages move from used to discarded and the next free page stays, which keeps used +
    // discarded equal to next free, as HeaderAcceptable demands.
    SetWord(H_DISCARDED, HeaderWord(H_DISCARDED) + static_cast<std::uint32_t>(oldPages));
    SetWord(H_USED, HeaderWord(H_USED) - static_cast<std::uint32_t>(oldPages));
    SetWord(H_FILES, HeaderWord(H_FILES) - 1);
    m_dirty = true;
  }
  // There is enough room in total but perhaps not at the end. Continuing the example with next
  // free at 95, only 5 pages follow; packing moves next free to 80 and makes room for the 20. Pack
  // commits by itself, even when commit is false.
  if (dataPages - std::int64_t{HeaderWord(H_NEXT_FREE)} < pages) {
    if (const ReturnStatus status = Pack()) return status;
    if (dataPages - std::int64_t{HeaderWord(H_NEXT_FREE)} < pages) return errorInconsistentState;
  }
  FlashFileEntry entry;
  entry.addedUs = now;
  entry.firstPage = HeaderWord(H_NEXT_FREE);
  entry.size = length;
  entry.crc = crc;
  entry.dirty = 1;
  entry.name = name;
  m_toc.Add(entry);
  SetWord(H_FILES, HeaderWord(H_FILES) + 1);
  SetWord(H_NEXT_FREE, HeaderWord(H_NEXT_FREE) + static_cast<std::uint32_t>(pages));
  SetWord(H_USED, HeaderWord(H_USED) + static_cast<std::uint32_t>(pages));
  SetTime(H_BYTES_ADDED, HeaderTime(H_BYTES_ADDED) + length);
  m_dirty = true;
  if (commit) {
    if (const ReturnStatus status = Commit()) return status;
  }
  VYX_USB_LOG(LOG_FFS, "FFS Added file: %s, committed: %s", name.c_str(), commit ? "YES" : "NO");
  return noError;
}

// Answers from the cached copy, checked against the directory's checksum; the flash itself is read
// only if Synchronize finds a change. *length is set only on success.
ReturnStatus FlashFileSystem::RetrieveFileToMemoryBuffer(std::uint8_t* buffer, std::uint32_t capacity,
                                                         std::uint32_t* length, const std::string& name) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "RetrieveFileToMemoryBuffer");
  if (!flash) return kLockFailure;
  if (buffer == nullptr || length == nullptr || name.empty()) return errorBadArgument;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;
  FlashFileEntry entry;
  if (m_toc.Find(name, &entry) == 0) return errorFileNotFound;
  if (capacity < entry.size) return errorReadBufferTooSmall;
  if (const ReturnStatus status = ReadCacheFile(entry.name, entry.size, entry.crc)) return status;
  // RetrieveFile passes m_buffer itself, where ReadCacheFile has already put the contents, and
  // memcpy must not be given overlapping ranges.
  if (buffer != m_buffer.data()) std::memcpy(buffer, m_buffer.data(), entry.size);
  *length = entry.size;
  return noError;
}

ReturnStatus FlashFileSystem::RetrieveFile(const std::wstring& hostPath, const std::string& name) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "RetrieveFile");
  if (!flash) return kLockFailure;
  if (hostPath.empty() || name.empty()) return errorBadArgument;
  // A wide path that is no text (a lone surrogate, a value beyond U+10FFFF) names no file.
  std::string narrowPath;
  try {
    narrowPath = wstring2string(hostPath);
  } catch (const std::range_error&) {
    return errorBadArgument;
  }
  std::uint32_t length = 0;
  // Uses m_buffer as the destination: it spans the whole data area, so the capacity check cannot
  // fail for a listed file. The host file is opened only after this succeeds, so a failed
  // retrieval does not truncate it.
  const ReturnStatus status =
      RetrieveFileToMemoryBuffer(m_buffer.data(), static_cast<std::uint32_t>(m_buffer.size()), &length, name);
  if (status != noError) return status;
  std::ofstream out(std::filesystem::path(narrowPath), std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(m_buffer.data()), length) || !out.flush()) {
    return errorCreateFile;
  }
  return noError;
}

// Looks only at the directory in memory: it neither synchronizes nor checks that the file exists
// on disk. GetCachePath comes before the path is built because it may renew m_cacheFolder.
ReturnStatus FlashFileSystem::CachedPath(const std::string& name, std::string& path) {
  path.clear();
  if (!m_mounted) return errorNotMounted;
  if (name.empty()) return errorBadArgument;
  FlashFileEntry entry;
  if (m_toc.Find(name, &entry) == 0) return errorReadFileMissing;
  std::wstring folder;
  if (const ReturnStatus status = GetCachePath(folder, false)) return status;
  // The listed name, not the caller's spelling: the host's file names keep their case.
  path = m_cacheFolder + entry.name;
  return noError;
}

ReturnStatus FlashFileSystem::RetrievePathToFlashFile(wchar_t* path, std::int32_t capacity, const std::string& name) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "RetrievePathToFlashFile");
  if (!flash) return kLockFailure;
  if (!m_mounted) return errorNotMounted;
  if (path == nullptr || name.empty()) return errorBadArgument;
  std::string narrow;
  if (const ReturnStatus status = CachedPath(name, narrow)) return status;
  // A flash name need not be UTF-8 (only plain); a wide path cannot spell one that is not.
  std::wstring full;
  try {
    full = string2wstring(narrow);
  } catch (const std::range_error&) {
    return errorBadArgument;
  }
  // The buffer must have at least three more characters than the path: 10 characters need a
  // capacity of 13. The negative test comes first because the cast would turn -1 into a huge size.
  if (capacity < 0 || full.size() + 2 >= static_cast<std::size_t>(capacity)) return errorBufferTooSmall;
  std::copy(full.begin(), full.end(), path);
  path[full.size()] = L'\0';
  return noError;
}

// Changes only the directory: the data stays on the flash until it is erased, and the cached copy
// is not deleted here. Without commit the removal exists in memory alone.
ReturnStatus FlashFileSystem::RemoveFile(const std::string& name, bool commit) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "RemoveFile");
  if (!flash) return kLockFailure;
  if (name.empty()) return errorBadArgument;
  if (!m_mounted) return errorNotMounted;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;
  FlashFileEntry entry;
  if (m_toc.Find(name, &entry) == 0) return errorFileNotFound;
  const std::uint32_t pages = FlashTableOfContents::PagesOf(entry.size);
  m_toc.Remove(name);
  // For example used 10, discarded 2 and next free 12 become 7, 5 and 12 when a 3-page file goes.
  // The space at the end does not grow until Pack runs.
  SetWord(H_DISCARDED, HeaderWord(H_DISCARDED) + pages);
  SetWord(H_USED, HeaderWord(H_USED) - pages);
  SetWord(H_FILES, HeaderWord(H_FILES) - 1);
  m_dirty = true;
  return commit ? Commit() : noError;
}

// Synchronizes first, so a file added or removed by another process is taken into account. *exists
// is written only when noError is returned.
ReturnStatus FlashFileSystem::ExistFile(const std::string& name, bool* exists) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "ExistFile");
  if (!flash) return kLockFailure;
  if (exists == nullptr || name.empty()) return errorBadArgument;
  if (!m_mounted) return errorNotMounted;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;
  FlashFileEntry entry;
  *exists = m_toc.Find(name, &entry) != 0;
  if (*exists) {
    VYX_USB_LOG(LOG_FFS, "FlashFileSystem::ExistFile(%s) -- exists, size %d", name.c_str(),
                static_cast<int>(entry.size));
  } else {
    VYX_USB_LOG(LOG_FFS, "FlashFileSystem::ExistFile(%s) -- does not exist", name.c_str());
  }
  return noError;
}

}  // namespace VYX_API
