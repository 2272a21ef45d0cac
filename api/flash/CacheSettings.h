#pragma once
// The host calibration cache's bookkeeping: where the per-instrument folders
// that mirror the instrument's flash files live, and the list of recently
// used instruments ("MRU.bin") that decides which of them stay.  Each flash
// file system owns one and asks it for its folder at mount and at least once
// a day.
//
// Layout below the ProgramData root:
//   Quvenne/VYX/USB/CalibrationCache/              the cache root
//     MRU.bin                                      recently used instruments
//     <model>/<serial>/FactoryCal/                 system flash files
//     <model>/<serial>/MFCFactoryCal/              frequency-converter module flash files
// The cache belongs to the user alone (folders 0700, files 0600) and no link
// is followed below the root.  Model and serial must each be one plain path
// component (1 to 30 characters, no '/', '\', control characters, not "." or
// ".."): nothing is created or removed for any other name, whether it comes
// from the caller or from a record of "MRU.bin".
//
// GetCachingDirectory runs under the inter-process flash mutex, so processes
// never read and write "MRU.bin" at the same time; the file systems call it
// with that (re-entrant) mutex already held.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT CacheSettings {
 public:
  static constexpr const char* kRootSuffix = "Quvenne/VYX/USB/CalibrationCache/";
  static constexpr const char* kMruFile = "MRU.bin";
  static constexpr const char* kSystemFolder = "FactoryCal/";
  static constexpr const char* kMfcFolder = "MFCFactoryCal/";
  static constexpr std::uint32_t kMruVersion = 2;
  static constexpr std::uint32_t kMruCapacity = 100;   // records on disk
  static constexpr std::size_t kKeptWithoutAgeCheck = 10;
  static constexpr std::uint64_t kEvictionAgeUs = 259200ull * 1000000ull;  // 3 days
  static constexpr std::size_t kMaxComponent = 30;
  static constexpr std::size_t kMaxPath = 259;
  // 1970-01-01 00:00:00 UTC in the cache's time format: microseconds since Julian day 0.
  static constexpr std::uint64_t kUnixEpochUs = 210866803200000000ull;

  static constexpr ReturnStatus errorSystemAppDataDirectory = 3203;
  static constexpr ReturnStatus errorFileCreateMRU = 3204;
  static constexpr ReturnStatus errorDeleteUnsuitableCachePath = 3205;
  static constexpr ReturnStatus errorUnableToSetFilePermissions = 3206;
  static constexpr ReturnStatus errorCreateCachePath = 3207;
  static constexpr ReturnStatus errorCreateCachePathBoost = 3208;
  static constexpr ReturnStatus errorCreateCachePathStd = 3209;
  static constexpr ReturnStatus errorCreateCachePathGen = 3210;
  static constexpr ReturnStatus errorGetCachingDirectoryBoost = 3213;
  static constexpr ReturnStatus errorGetCachingDirectoryStd = 3214;
  static constexpr ReturnStatus errorGetCachingDirectoryGen = 3215;

  // One entry of "MRU.bin" (80 bytes on disk: time, 8 zero bytes, model[32], serial[32]).
  struct MruRecord {
    std::uint64_t lastUseUs = 0;  // UTC, microseconds since Julian day 0
    std::string model;
    std::string serial;
  };
  static constexpr std::size_t kRecordBytes = 80;
  static constexpr std::size_t kHeaderBytes = 16;

  // Microseconds since Julian day 0, UTC.
  using Clock = std::function<std::uint64_t()>;

  // The cache root below the ProgramData root, on the system clock.
  CacheSettings();
  // A root of the caller's (tests): rootPath is the cache root itself.
  CacheSettings(std::string rootPath, Clock now);

  // The instrument's folder for the system (mfc false) or module flash, after the
  // recently-used list has been read, touched, sorted, pruned and written back; both
  // of the instrument's folders exist afterwards.  path: the folder, ending in '/'.
  ReturnStatus GetCachingDirectory(std::wstring& path, const std::string& model, const std::string& serial,
                                   bool mfc);
  // The same folder without touching the list: 3203 without a root, 3207 for a name
  // that is not one plain component.
  ReturnStatus CachePath(std::string& path, const std::string& model, const std::string& serial, bool mfc) const;
  // folder: below the cache root (relative, or absolute inside it).  Makes it a folder,
  // replacing anything else that stands where one of its folders belongs.
  ReturnStatus CreateCachePath(const std::string& folder);
  // Removes the folder and everything in it; refuses (logging it) any path that is not
  // strictly below the cache root.  Errors are logged only: always 0.
  ReturnStatus RemoveCachePath(const std::string& folder);

  // The cache root ("" when unavailable).
  const std::string& Root() const { return m_root; }
  // The list as the last GetCachingDirectory left it, most recent first.
  const std::vector<MruRecord>& List() const { return m_list; }
  // A model or serial usable as one path component.
  static bool IsValidComponent(std::string_view name);
  // The system clock in the cache's time format.
  static std::uint64_t SystemNowUs();
  // "2026-Dec-17 05:23:00.123456" (UTC) of a time in the cache's format.
  static std::string TimeText(std::uint64_t us);

 private:
  ReturnStatus Unpersist();
  void Touch(const std::string& model, const std::string& serial);
  void Evict();
  ReturnStatus Persist();
  void Dump(const char* label) const;
  // The folder relative to the root, or false when it does not lie strictly below it.
  bool RelativeToRoot(const std::string& folder, std::string& relative) const;
  ReturnStatus CreateCachePathUnguarded(const std::string& folder);

  std::string m_root;  // ends in '/'; empty when unavailable
  Clock m_now;
  std::vector<MruRecord> m_list;
};

}  // namespace VYX_API
