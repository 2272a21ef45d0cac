#pragma once
// The file settings of raw-frame recording (IF streaming to disk): folder,
// base name, suffix mode, format flags, extensions and the number of files a
// run may open, and the opening of one file set with the run's next name.
// One object serves the whole process; it is made by the first use
// (Instance) and dropped by the recorder's destructor (Release), so that
// the settings return to their defaults with the device manager.
//
// Names are kept as the client gave them (the folder as wide text, the base
// as UTF-8) and become one UTF-8 path when a file is opened.
//
// Thread-safe: every member is read and written under the object's lock;
// the recorder changes the settings only while it does not record, and its
// writer thread opens the files of a run.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "api/consumers/RecordingFileSource.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT IFStreamDiskSettings {
 public:
  static constexpr ReturnStatus kOpenFailed = 1201;
  // Suffix modes: none, the instrument's time, and from 0 on a counter.
  static constexpr std::int32_t SUFFIX_NONE = -2;
  static constexpr std::int32_t SUFFIX_TIME = -1;
  static constexpr std::int32_t kCounterWrap = 100000;
  static constexpr std::int32_t kDefaultFileCount = 10;
  // The extensions by role.
  enum Extension : int {
    EXT_SAMPLES = 0,       // samples only, beside a header file
    EXT_SINGLE = 1,        // header block and whole frames
    EXT_HEADER = 2,        // header block alone
    EXT_MIDAS = 3,         // MIDAS header, or the single MIDAS file
    EXT_MIDAS_DATA = 4,    // detached MIDAS samples
    EXT_COUNT = 5,
  };

  // The files of one opening.  data and header are the same FILE when the
  // format has no separate header; both null when none was opened.
  struct Files {
    std::FILE* data = nullptr;
    std::FILE* header = nullptr;
    bool nullfile = false;     // the name holds "nullfile": nothing is written
    std::string dataPath;      // UTF-8
    std::string headerPath;
  };

  // The process's settings, made with the defaults at the first call.
  static std::shared_ptr<IFStreamDiskSettings> Instance();
  // Drops the process's settings (holders keep theirs); the next Instance()
  // starts from the defaults.
  static void Release();

  // folder: 8-bit (UTF-8) text, null as empty; a separator is added to a
  // folder that does not end in one.  302 for a text without UTF-8 form.
  ReturnStatus SetFolder(const char* folder);
  ReturnStatus SetBaseName(const char* base);
  void SetSuffixMode(std::int32_t mode);
  void SetFileCountLimit(std::int32_t limit);
  // The format flags the output configuration implies.
  void SetFormat(bool versionedHeader, bool midas, bool separateHeader);
  void ResetFilesOpened();

  std::wstring Folder();
  std::string BaseName();
  std::int32_t SuffixMode();
  std::int32_t FileCountLimit();
  std::int64_t FilesOpened();
  std::string ExtensionOf(Extension which);

  // Opens the next file set of the run: counts it against the limit
  // (compared unsigned: a negative limit has none), makes the suffix
  // (advancing a counter suffix) and creates the data file and, with a
  // separate header, the header file for binary writing, also for a
  // "nullfile" name.  0 with both open, 0 with none when the limit is
  // reached, 1201 (nothing left open) when a file cannot be created.
  // source: the clock of a time suffix.
  ReturnStatus OpenFiles(Files& out, const RecordingFileSource& source);

 private:
  IFStreamDiskSettings();

  std::mutex m_lock;
  std::wstring m_folder;
  std::string m_baseName;
  std::int32_t m_suffixMode = SUFFIX_TIME;
  bool m_versionedHeader = true;
  bool m_midas = false;
  bool m_separateHeader = false;
  std::string m_extensions[EXT_COUNT];
  std::int32_t m_fileCountLimit = kDefaultFileCount;
  std::int64_t m_filesOpened = 0;
};

}  // namespace VYX_API
