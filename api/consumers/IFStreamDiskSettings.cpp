/*
 * Keeps one shared set of recording settings and turns it into named, opened files. g_instanceLock
 * guards the shared pointer, and m_lock guards the values inside the object. The text setters
 * check their input before they lock, so a refused text leaves the old value in place. OpenFiles
 * builds the names under the lock and creates the files after releasing it, so a slow disk does
 * not hold up the other members.
 */
#include "api/consumers/IFStreamDiskSettings.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "api/usb/UsbLog.h"
#include "hostutil/StringConversion.h"

namespace VYX_API {

namespace {

std::mutex g_instanceLock;
// The process's settings (under g_instanceLock).  Never destroyed: the file
// writer may still read them while the process exits.
std::shared_ptr<IFStreamDiskSettings>& InstanceSlot() {
  static std::shared_ptr<IFStreamDiskSettings>* const slot = new std::shared_ptr<IFStreamDiskSettings>();
  return *slot;
}

// A file for binary writing, unbuffered: every block reaches the system in
// one write, whose refusal shows at once and whose count is what the file
// holds.  Null (logged, errno kept) when it cannot be created.
std::FILE* CreateForWriting(const std::string& path) {
  // The "e" flag (a glibc extension) sets close-on-exec, so a child program does not inherit the
  // recording file.
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) {
    // Saved first because logging may change errno; it is put back for the caller.
    const int error = errno;
    VYX_USB_LOG(LOG_ERROR, "ERROR: IFStreamDiskSettings::OpenFiles - cannot create %s: %s", path.c_str(),
                std::strerror(error));
    errno = error;
    return nullptr;
  }
  // This has to come before any read or write on the stream.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

}  // namespace

// The order must match enum Extension, whose values index this array.
IFStreamDiskSettings::IFStreamDiskSettings()
    : m_extensions{".k7a", ".k7f", ".k7h", ".cdif", ".det"} {}

std::shared_ptr<IFStreamDiskSettings> IFStreamDiskSettings::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  std::shared_ptr<IFStreamDiskSettings>& instance = InstanceSlot();
  // The constructor is private, so std::make_shared could not call it.
  if (!instance) instance.reset(new IFStreamDiskSettings());
  return instance;
}

void IFStreamDiskSettings::Release() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  InstanceSlot().reset();
}

ReturnStatus IFStreamDiskSettings::SetFolder(const char* folder) {
  std::wstring wide;
  try {
    wide = string2wstring(folder != nullptr ? folder : "");
  } catch (const std::range_error&) {
    return errorParameter;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_folder = RecordingFolder(std::move(wide));
  return noError;
}

ReturnStatus IFStreamDiskSettings::SetBaseName(const char* base) {
  // The name is kept as UTF-8. The conversion below is a validity test, and its result is dropped.
  std::string text = base != nullptr ? base : "";
  try {
    (void)string2wstring(text);
  } catch (const std::range_error&) {
    return errorParameter;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_baseName = std::move(text);
  return noError;
}

void IFStreamDiskSettings::SetSuffixMode(std::int32_t mode) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_suffixMode = mode;
}

void IFStreamDiskSettings::SetFileCountLimit(std::int32_t limit) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_fileCountLimit = limit;
}

void IFStreamDiskSettings::SetFormat(bool versionedHeader, bool midas, bool separateHeader) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_versionedHeader = versionedHeader;
  m_midas = midas;
  m_separateHeader = separateHeader;
}

void IFStreamDiskSettings::ResetFilesOpened() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_filesOpened = 0;
}

std::wstring IFStreamDiskSettings::Folder() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_folder;
}

std::string IFStreamDiskSettings::BaseName() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_baseName;
}

std::int32_t IFStreamDiskSettings::SuffixMode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_suffixMode;
}

std::int32_t IFStreamDiskSettings::FileCountLimit() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fileCountLimit;
}

std::int64_t IFStreamDiskSettings::FilesOpened() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_filesOpened;
}

std::string IFStreamDiskSettings::ExtensionOf(Extension which) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_extensions[which];
}

ReturnStatus IFStreamDiskSettings::OpenFiles(Files& out, const RecordingFileSource& source) {
  out = Files{};
  std::string suffix;
  std::string stem;
  std::string dataExtension;
  std::string headerExtension;
  bool separate = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The count rises even when the limit refuses the call or a file later fails to open, so it
    // can pass the limit.
    const std::int64_t opened = m_filesOpened++;
    // With a limit of 10, counts 0 to 9 pass. The next call returns noError with null files, so
    // callers must test out.data. A limit of -1 becomes 4294967295.
    if (static_cast<std::uint64_t>(opened) >= static_cast<std::uint32_t>(m_fileCountLimit)) return noError;
    if (m_suffixMode >= 0) {
      char text[16];
      // The mode itself is the counter: 12 gives "-00012" and leaves 13, and 99999 is followed by
      // 0.
      std::snprintf(text, sizeof text, "-%05d", m_suffixMode % kCounterWrap);
      suffix = text;
      m_suffixMode = (m_suffixMode + 1) % kCounterWrap;
    } else if (m_suffixMode != SUFFIX_NONE) {
      // Called with m_lock held, so the source must not call back into this object.
      suffix = source.TimeSuffix();
    }
    out.nullfile = m_baseName.find("nullfile") != std::string::npos;
    separate = m_separateHeader;
    if (m_midas) {
      // A separate MIDAS set is .det plus .cdif, a single one .cdif. The other format gives .k7a
      // plus .k7h, or .k7f alone.
      dataExtension = m_extensions[separate ? EXT_MIDAS_DATA : EXT_MIDAS];
      headerExtension = m_extensions[EXT_MIDAS];
    } else {
      dataExtension = m_extensions[separate ? EXT_SAMPLES : EXT_SINGLE];
      headerExtension = m_extensions[EXT_HEADER];
    }
    try {
      stem = wstring2string(m_folder) + m_baseName + suffix;
    } catch (const std::range_error&) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: IFStreamDiskSettings::OpenFiles - the folder has no UTF-8 form");
      return kOpenFailed;
    }
  }
  out.dataPath = stem + dataExtension;
  out.data = CreateForWriting(out.dataPath);
  if (out.data == nullptr) {
    out = Files{};
    return kOpenFailed;
  }
  if (!separate) {
    // Both members hold one FILE here, so it must be closed once, not twice.
    out.header = out.data;
    out.headerPath = out.dataPath;
    return noError;
  }
  out.headerPath = stem + headerExtension;
  out.header = CreateForWriting(out.headerPath);
  if (out.header == nullptr) {
    // The data file of a set that cannot be complete is closed again (it stays, empty).
    std::fclose(out.data);
    out = Files{};
    return kOpenFailed;
  }
  return noError;
}

}  // namespace VYX_API
