#pragma once
// A small flat file system (at most 68 named files) in a fixed region of an
// instrument flash, mirrored file by file in the host calibration cache.
//
// Layout of the region (256-byte pages, 4,096-byte sub-sectors):
//   page 0          directory header (see FlashFileSystem.cpp for its fields)
//   pages 1..15     entry table (FlashTableOfContents), 56 bytes an entry
//   pages 16..31    never written
//   pages 32..      data pages: each file once, contiguous, padded with 0xFF
// Files are never rewritten in place: a replaced or removed file leaves its
// pages discarded until a pack rewrites every file from the host cache.  A
// random generation id, renewed at every commit, tells each host whether its
// copy of the directory ("CacheIndex" in the cache folder) is still the one
// in the flash; when it is not, every file is copied from the flash again.
//
// Every operation holds the inter-process mutex "QVN_USB_CAPTURE_FLASH"
// (re-entrant) for its whole run; the caller keeps the controller in flash
// mode.  Names are compared without regard to letter case and become host
// file names only when they are plain names (FlashTableOfContents::IsValidName);
// a cache file carries the whole name.  Cache files and "CacheIndex" are the
// user's own (0600).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>


#include "api/flash/CacheSettings.h"
#include "api/flash/FlashTableOfContents.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class FlashDevice;

class DEVICE_EXPORT FlashFileSystem {
 public:
  static constexpr std::uint32_t PAGE_BYTES = 256;
  static constexpr std::uint32_t DIRECTORY_PAGES = 32;
  static constexpr std::uint32_t DIRECTORY_BYTES = DIRECTORY_PAGES * PAGE_BYTES;
  static constexpr std::uint32_t HEADER_BYTES = 256;
  static constexpr std::uint32_t MAGIC = 0xDADADADAu;
  static constexpr const char* kCacheIndex = "CacheIndex";
  static constexpr const char* kDefaultMountName = "QVN_VYX_USB_DEFAULT";
  // The cache folder is looked up again after this long (seconds).
  static constexpr std::uint64_t kCachePathLifetimeS = 86399;

  // Header fields (byte offsets, little-endian).
  enum HeaderField : std::uint32_t {
    H_CRC = 0, H_MAGIC = 4, H_GENERATION = 8, H_CONST_24 = 24, H_CONST_28 = 28, H_FLASH_KIND = 32,
    H_CREATED = 40, H_COMMITTED = 48, H_CONST_56 = 56, H_NEXT_FREE = 60, H_DISCARDED = 64, H_USED = 68,
    H_DIRECTORY_PAGES = 72, H_DIRECTORY_BYTES = 76, H_DATA_PAGES = 80, H_PAGE_SIZE = 84, H_FILES = 88,
    H_CONST_92 = 92, H_TABLE_LENGTH = 96, H_TABLE_CRC = 100, H_BYTES_ADDED = 104, H_COMMITS = 112,
    H_CONST_116 = 116, H_CONST_120 = 120, H_CONST_124 = 124,
  };

  static constexpr ReturnStatus errorInconsistentFileSystem = 3216;
  // Answered when the flash mutex cannot be had: the operation does not run unserialised.
  static constexpr ReturnStatus kLockFailure = errorFailed;
  static constexpr ReturnStatus errorNotMounted = 3402;
  static constexpr ReturnStatus errorIndexNotFound = 3404;
  static constexpr ReturnStatus errorReadErrorCRC = 3405;
  static constexpr ReturnStatus errorReadFileMissing = 3406;
  static constexpr ReturnStatus errorCreateCacheIndex = 3407;
  static constexpr ReturnStatus errorCreateCachedDataFile = 3408;
  static constexpr ReturnStatus errorUnsupportedFileSize = 3409;
  static constexpr ReturnStatus errorInsufficientSpace = 3410;
  static constexpr ReturnStatus errorInconsistentState = 3411;
  static constexpr ReturnStatus errorTooManyFiles = 3412;
  static constexpr ReturnStatus errorImportFileNotFound = 3413;
  static constexpr ReturnStatus errorImportFileReadError = 3414;
  static constexpr ReturnStatus errorImportFileError = 3415;
  static constexpr ReturnStatus errorFileNotFound = 3416;
  static constexpr ReturnStatus errorReadBufferTooSmall = 3417;
  static constexpr ReturnStatus errorFlashWriteFailure = 3418;
  static constexpr ReturnStatus errorBadArgument = 3420;
  static constexpr ReturnStatus errorCreateFile = 3421;
  static constexpr ReturnStatus errorBufferTooSmall = 3211;
  static constexpr ReturnStatus errorArchiveFolderMissing = 3422;
  static constexpr ReturnStatus errorArchiveNotAFolder = 3423;
  static constexpr ReturnStatus errorArchiveAdd = 3424;
  static constexpr ReturnStatus errorArchiveName = 3425;
  static constexpr ReturnStatus errorArchiveFileSystem = 3426;
  static constexpr ReturnStatus errorArchiveStd = 3427;
  static constexpr ReturnStatus errorArchiveOther = 3428;
  // Archives per instrument in one folder (model_serial_0.zip .. model_serial_99.zip).
  static constexpr int kMaxArchives = 100;

  // Microseconds since Julian day 0, UTC.
  using Clock = CacheSettings::Clock;

  // Placed at startKiB with sizeKiB (multiples of 4) on device (borrowed), with the
  // host cache below the ProgramData root and the system clock.
  FlashFileSystem(FlashDevice* device, std::uint32_t startKiB, std::uint32_t sizeKiB);
  // The same with the caller's cache and clock (tests).
  FlashFileSystem(FlashDevice* device, std::uint32_t startKiB, std::uint32_t sizeKiB,
                  std::unique_ptr<CacheSettings> cache, Clock now);
  ~FlashFileSystem();
  FlashFileSystem(const FlashFileSystem&) = delete;
  FlashFileSystem& operator=(const FlashFileSystem&) = delete;

  // The frequency-converter module's board revision (module flash only): revision 11
  // erases the whole area at every commit.
  void SetMfcBoardRevision(int revision) { m_mfcBoardRevision = revision; }

  ReturnStatus Mount(const std::string& model, const std::string& serial, bool format);
  ReturnStatus AddFile(const std::wstring& hostPath, const std::string& name, bool commit);
  ReturnStatus AddFileFromMemoryBuffer(const std::uint8_t* data, std::uint32_t length, const std::string& name,
                                       bool commit);
  ReturnStatus RetrieveFile(const std::wstring& hostPath, const std::string& name);
  // buffer: capacity bytes; length: the file's size.
  ReturnStatus RetrieveFileToMemoryBuffer(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length,
                                          const std::string& name);
  // path: capacity wide characters, the cached copy's host path NUL-terminated.  From the
  // last synchronised directory (no flash access).  3420 for a listed name that is no
  // UTF-8 (a wide path cannot spell it).
  ReturnStatus RetrievePathToFlashFile(wchar_t* path, std::int32_t capacity, const std::string& name);
  ReturnStatus RemoveFile(const std::string& name, bool commit);
  ReturnStatus ExistFile(const std::string& name, bool* exists);

  // --- whole-directory operations (FlashFileSystemListing.cpp) ---
  // pattern: "*" then the text a name must contain ("*" alone: every name), optionally
  // "~" and a text that keeps a matching name; letter case is ignored.  Every removal
  // is committed by itself.
  ReturnStatus RemoveFiles(const std::string& pattern);
  // The directory as text into buffer (length bytes, at least 200), NUL-terminated.
  ReturnStatus GetFileList(char* buffer, std::int32_t length);
  // Zips every listed file and an image of the whole flash into folder as
  // model_serial_n.zip; missing receives each expected name not listed, one a line.
  // An archive that fails once begun is removed again.
  ReturnStatus Archive(const std::string& folder, const std::vector<std::string>& expected, std::string& missing);

  ReturnStatus Synchronize(bool format, bool formatIfInvalid, bool requireMounted);
  ReturnStatus Format();
  ReturnStatus Commit();
  ReturnStatus Pack();
  ReturnStatus LoadCacheIndex();
  ReturnStatus SaveCacheIndex();
  ReturnStatus ReadDirectoryFromFlash();
  // position: 0-based entry.
  ReturnStatus CopyFileToCache(std::size_t position);
  // The cache folder (ending in '/'), looked up again when forced, not yet valid or stale.
  ReturnStatus GetCachePath(std::wstring& path, bool force);

  // --- state ---
  bool IsMounted() const { return m_mounted; }
  bool IsLoaded() const { return m_loaded; }
  bool IsDirty() const { return m_dirty; }
  const std::string& MountName() const { return m_mountName; }
  const std::array<std::uint8_t, HEADER_BYTES>& Header() const { return m_header; }
  std::uint32_t HeaderWord(HeaderField field) const;
  std::uint64_t HeaderTime(HeaderField field) const;
  const FlashTableOfContents& TableOfContents() const { return m_toc; }
  std::uint32_t FirstSubSector() const { return m_firstSubSector; }
  std::uint32_t SubSectors() const { return m_subSectors; }
  std::uint32_t FirstPage() const { return m_firstPage; }
  std::uint32_t Pages() const { return m_pages; }
  std::uint32_t DataPages() const { return m_dataPages; }
  // Flash page of data page n.
  std::uint32_t DataPageToFlash(std::uint32_t n) const { return m_firstPage + DIRECTORY_PAGES + n; }
  // The system clock in the file system's time format.
  static std::uint64_t SystemNowUs() { return CacheSettings::SystemNowUs(); }

 private:
  void ResetDirectory();
  void SetWord(HeaderField field, std::uint32_t value);
  void SetTime(HeaderField field, std::uint64_t value);
  // Magic, header CRC and page accounting of a header image; the table's entries are
  // checked against it by EntriesAgree.
  bool HeaderAcceptable(const std::uint8_t* header) const;
  bool EntriesAgree() const;
  // The table of a header image already accepted, from the table image.
  bool LoadTable(std::uint32_t length);
  ReturnStatus WriteCacheFile(const std::string& name, const std::uint8_t* data, std::uint32_t length,
                              std::uint64_t timeUs);
  // The host path of a listed file's cached copy (from the last synchronised directory).
  ReturnStatus CachedPath(const std::string& name, std::string& path);
  ReturnStatus ReadCacheFile(const std::string& name, std::uint32_t length, std::uint32_t crc);
  ReturnStatus EraseArea();
  bool IsMfc() const;

  FlashDevice* m_device;
  std::uint32_t m_firstSubSector;
  std::uint32_t m_subSectors;
  std::uint32_t m_firstPage;
  std::uint32_t m_pages;
  std::uint32_t m_dataPages;
  std::array<std::uint8_t, HEADER_BYTES> m_header{};
  std::array<std::uint8_t, FlashTableOfContents::TABLE_CAPACITY> m_table{};
  FlashTableOfContents m_toc;
  std::vector<std::uint8_t> m_buffer;
  std::string m_model;
  std::string m_serial;
  std::string m_mountName = kDefaultMountName;
  bool m_mounted = false;
  bool m_loaded = false;
  bool m_dirty = false;
  bool m_cachePathValid = false;
  std::wstring m_cachePath;
  std::string m_cacheFolder;
  std::uint64_t m_cachePathTimeUs = 0;
  int m_mfcBoardRevision = -1;
  std::unique_ptr<CacheSettings> m_cache;
  Clock m_now;
  // Draws the random generation identifier of each commit (kept out of this
  // header so that its includers do not compile the generator).
  struct GenerationSource;
  std::unique_ptr<GenerationSource> m_random;
};

}  // namespace VYX_API
