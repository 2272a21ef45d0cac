// The file system's whole-directory operations: the text listing, the removal
// by pattern and the zip archive of every file with an image of the flash.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbLog.h"
#include "hostutil/zipFile.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

namespace {

// Longest pattern RemoveFiles accepts, counting the leading star and the '~' exception.
constexpr std::size_t kMaxPattern = 100;
// Room the listing keeps free before it adds the space and last-commit tail.
constexpr std::size_t kTailRoom = 160;
// GetFileList refuses a smaller buffer before it looks at the file system.
constexpr std::int32_t kMinListing = 200;
constexpr ReturnStatus kAllocationFailure = 301;

// tolower is undefined for most negative values, so the lambda takes the character as unsigned
// char; bytes above 0x7F would otherwise arrive negative where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Local time in whole seconds as "2026-Dec-17 09:05:00".
std::string ListingTime(std::uint64_t us) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The stamp is unsigned, so one from before the Unix epoch, such as 0, would wrap to a huge
  // number in the subtraction below.
  if (us < CacheSettings::kUnixEpochUs) return "not-a-date-time";
  const time_t seconds = static_cast<time_t>((us - CacheSettings::kUnixEpochUs) / 1000000u);
  std::tm tm{};
  // localtime_r fills the caller's tm instead of a shared static one, and returns null when the
  // year does not fit.
  if (::localtime_r(&seconds, &tm) == nullptr) return "not-a-date-time";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", tm.tm_year + 1900, kMonths[tm.tm_mon],
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The format must hold exactly two %lld conversions; the result is cut at 127 characters.
std::string Printf(const char* format, long long a, long long b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A file of our own, created exclusively, removed when the scope ends.
class TemporaryFile {
 public:
  // mkostemp replaces the X characters in place, so it needs a writable, NUL-terminated copy of
  // the pattern. When it fails, m_fd stays -1 and m_path stays empty, which makes Write return
  // false and leaves the destructor nothing to close or unlink.
  TemporaryFile() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vyxflash-XXXXXX").string();
    if (ec) pattern = "/tmp/vyxflash-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd >= 0) m_path = name.data();
  }
  ~TemporaryFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // The fsync lets a delayed write error show up here, before the file is read back through its
  // path.
  bool Write(const std::uint8_t* data, std::size_t size) {
    return m_fd >= 0 && vyx::os::writeAll(m_fd, data, size) == 0 && ::fsync(m_fd) == 0;
  }
  const std::string& Path() const { return m_path; }

 private:
  int m_fd = -1;
  std::string m_path;
};

// An archive being written: removed when the scope ends before Keep.
class PartialArchive {
 public:
  PartialArchive(ZipFile& zip, std::string path) : m_zip(zip), m_path(std::move(path)) {}
  // The archive is closed before it is deleted, and remove takes an error_code because an
  // exception must not leave a destructor.
  ~PartialArchive() {
    if (m_kept) return;
    m_zip.Close();
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  PartialArchive(const PartialArchive&) = delete;
  PartialArchive& operator=(const PartialArchive&) = delete;
  void Keep() { m_kept = true; }

 private:
  ZipFile& m_zip;
  std::string m_path;
  bool m_kept = false;
};

}  // namespace

// The pattern must start with '*', and what follows is looked for anywhere in the name, not just
// at its end. Text after the first '~' is an exception: "*.cal~base" gives the needle ".cal" and
// the exception "base", so "unit.cal" is removed and "base.cal" stays. A lone "*" matches any
// name, so "*~base" spares just the names containing "base". The first failing removal ends the
// run, and files removed before it stay removed.
ReturnStatus FlashFileSystem::RemoveFiles(const std::string& input) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "RemoveFiles");
  if (!flash) return kLockFailure;
  if (input.empty() || input[0] != '*' || input.size() > kMaxPattern) return errorBadArgument;
  const std::string pattern = Lower(input);
  const std::size_t tilde = pattern.find('~');
  const std::string match = pattern.substr(0, tilde);
  const std::string except = tilde == std::string::npos ? std::string() : pattern.substr(tilde + 1);
  if (!m_mounted) return errorNotMounted;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;
  if (tilde != std::string::npos) {
    VYX_USB_LOG(LOG_FFS, "FlashFileSystem::RemoveFiles(%s)  pattern: %s, except: %s", input.c_str(), match.c_str(),
                except.c_str());
  } else {
    VYX_USB_LOG(LOG_FFS, "FlashFileSystem::RemoveFiles(%s)", input.c_str());
  }
  const std::string needle = match.substr(1);
  // Names are gathered before anything is removed, because erasing a table entry would invalidate
  // the iterators of the loop below. They are kept in lower case, which the table's lookup treats
  // as equal.
  std::vector<std::string> doomed;
  for (const FlashFileEntry& entry : m_toc.Entries()) {
    const std::string name = Lower(entry.name);
    const bool matches = match == "*" || name.find(needle) != std::string::npos;
    if (!matches) {
      VYX_USB_LOG(LOG_FFS, "FFS skip delete: %s", name.c_str());
    } else if (tilde != std::string::npos && name.find(except) != std::string::npos) {
      VYX_USB_LOG(LOG_FFS, "FFS skip delete: %s  <--- matched exception", name.c_str());
    } else {
      VYX_USB_LOG(LOG_FFS, "FFS to delete: %s", name.c_str());
      doomed.push_back(name);
    }
  }
  for (const std::string& name : doomed) {
    VYX_USB_LOG(LOG_FFS, "FFS removing file: %s", name.c_str());
    if (const ReturnStatus status = RemoveFile(name, true)) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::RemoveFiles(%s) -- error %s (%d) removing: %s", input.c_str(),
                  GetErrorString(status), status, name.c_str());
      return status;
    }
    VYX_USB_LOG(LOG_FFS, "FFS file removed: %s", name.c_str());
  }
  return noError;
}

// Builds the listing in a string and copies it out as the last step, so a failure leaves the
// buffer untouched. The first line is the root, with the creation time and size 0; the files
// follow in table order as time, size and name separated by '|', and then the totals.
ReturnStatus FlashFileSystem::GetFileList(char* buffer, std::int32_t length) {
  UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "GetFileList");
  if (!flash) return kLockFailure;
  if (buffer == nullptr || length < kMinListing) return errorBadArgument;
  if (!m_mounted) return errorNotMounted;
  if (const ReturnStatus status = Synchronize(false, false, true)) return status;
  std::string text = ListingTime(HeaderTime(H_CREATED)) + "|0|/\n";
  long long total = 0;
  int index = 0;
  for (const FlashFileEntry& e : m_toc.Entries()) {
    const std::string added = ListingTime(e.addedUs);
    VYX_USB_LOG(LOG_FFS, "FlashTableOfContents::GetFileList(), file %2d: %s  %s (%d bytes)", index++,
                e.name.c_str(), added.c_str(), static_cast<int>(e.size));
    text += added + "|" + std::to_string(e.size) + "|" + e.name + "\n";
    total += e.size;
  }
  text += Printf("\n\nFiles: %lld (%lld bytes", static_cast<long long>(m_toc.Count()), total);
  const auto capacity = static_cast<std::size_t>(length);
  // The 2 stands for the closing bracket and the NUL: with a length of 400, a text of 398
  // characters still fits.
  if (text.size() + 2 > capacity) return errorBufferTooSmall;
  // With a length of 400, a text of 239 characters gets the tail (239 + 160 = 399), while one of
  // 240 is merely closed with a bracket.
  if (text.size() + kTailRoom < capacity) {
    const long long freePages = static_cast<long long>(m_dataPages) - HeaderWord(H_USED);
    text += Printf(", %lld bytes available, %lld bytes discarded)", freePages * PAGE_BYTES,
                   static_cast<long long>(HeaderWord(H_DISCARDED)) * PAGE_BYTES);
    text += "\n\nLast modification: " + ListingTime(HeaderTime(H_COMMITTED)) + "\n";
    // Should the tail outgrow its reserve, its end is cut so that the NUL still fits.
    text.resize(std::min(text.size(), capacity - 1));
  } else {
    text += ")";
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return noError;
}

// Checks the folder before capturing the flash, then adds the listed files from their cached
// copies and the flash image last. An expected file that is not in the table is no failure: the
// call returns noError and names it in missing, one name per line. On an error return from the
// steps before that comparison, missing is empty, so it means something only together with
// noError.
ReturnStatus FlashFileSystem::Archive(const std::string& folder, const std::vector<std::string>& expected,
                                      std::string& missing) {
  missing.clear();
  try {
    const std::filesystem::path dir(folder);
    if (!std::filesystem::exists(dir)) {
      VYX_USB_LOG(LOG_ERROR, "Archive directory %s does not exist", folder.c_str());
      return errorArchiveFolderMissing;
    }
    if (!std::filesystem::is_directory(dir)) {
      VYX_USB_LOG(LOG_ERROR, "Archive directory %s is not a directory", folder.c_str());
      return errorArchiveNotAFolder;
    }
    UsbCommandScope flash(UsbCaptureMutex::CaptureFlash(), "GetNumFiles");
    if (!flash) return kLockFailure;
    if (!m_mounted || m_device == nullptr) return errorNotMounted;
    if (const ReturnStatus status = Synchronize(false, false, true)) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- Unable to sync filesystem", folder.c_str());
      return status;
    }
    // Model and serial name the archive: only plain names may.
    if (!CacheSettings::IsValidComponent(m_model) || !CacheSettings::IsValidComponent(m_serial)) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- refuses instrument name '%s' / '%s'", folder.c_str(),
                  m_model.c_str(), m_serial.c_str());
      return errorArchiveName;
    }
    const std::string stem = m_model + "_" + m_serial;
    const std::string base = folder + "/" + stem;
    std::string output;
    // Takes the first free number: with "_0.zip" and "_1.zip" present the archive becomes
    // "_2.zip". symlink_status does not follow links, so a dangling link also counts as taken and
    // is not written through.
    for (int n = 0; n < kMaxArchives && output.empty(); ++n) {
      const std::string candidate = base + "_" + std::to_string(n) + ".zip";
      if (!std::filesystem::exists(std::filesystem::symlink_status(candidate))) output = candidate;
    }
    if (output.empty()) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- Unable to generate output filename, base=%s",
                  folder.c_str(), base.c_str());
      return errorArchiveName;
    }
    VYX_USB_LOG(LOG_FFS, "Archiving filesystem to %s", output.c_str());
    // Until it is complete the archive is removed on every way out: a part
    // of it under the name of a whole one would pass for the factory set.
    ZipFile zip(output, true);
    // Must be declared after zip: it is then destroyed first and can still close the archive
    // through its reference.
    PartialArchive partial(zip, output);
    std::vector<std::string> archived;
    for (std::size_t i = 0; i < m_toc.Count(); ++i) {
      // The name is copied and the entry looked up by index, so the loop holds no reference into
      // the table while CachedPath runs.
      const std::string name = m_toc.Entries()[i].name;
      std::string path;
      const ReturnStatus status = CachedPath(name, path);
      // A logged status of noError means that the path was found and the add itself failed.
      if (status != noError || !zip.Add(path, name)) {
        VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- error %s (%d) unable to add %s to %s", folder.c_str(),
                    GetErrorString(status), status, name.c_str(), output.c_str());
        return errorArchiveAdd;
      }
      archived.push_back(Lower(name));
    }

    std::vector<std::uint8_t> image;
    // Caught here to report the size and return its own status; the outer handler would turn it
    // into errorArchiveStd.
    try {
      image.resize(m_device->SizeBytes());
    } catch (const std::bad_alloc&) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive() Unable to allocate flash device size, %d bytes",
                  static_cast<int>(m_device->SizeBytes()));
      return kAllocationFailure;
    }
    if (const ReturnStatus status = m_device->ReadBytes(0, image.data(), static_cast<std::uint32_t>(image.size()))) {
      VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- error %s (%d) unable to read system flash",
                  folder.c_str(), GetErrorString(status), status);
      return status;
    }
    {
      // The block limits the life of the temporary file: it is deleted once the image has been
      // added, or on the error return.
      TemporaryFile temporary;
      const std::string imageName = stem + ".bin";
      if (!temporary.Write(image.data(), image.size()) || !zip.Add(temporary.Path(), imageName)) {
        VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive(%s) -- error %s (%d) unable to add %s to %s", folder.c_str(),
                    GetErrorString(noError), noError, imageName.c_str(), output.c_str());
        return errorArchiveAdd;
      }
    }
    for (const std::string& name : expected) {
      // Both sides are in lower case, so an expected name matches whatever its letter case, but it
      // is reported as the caller spelled it.
      if (std::find(archived.begin(), archived.end(), Lower(name)) == archived.end()) missing += name + "\n";
    }
    partial.Keep();
    zip.Close();
    VYX_USB_LOG(LOG_FFS, "Finished archiving flash data");
    return noError;
  } catch (const std::filesystem::filesystem_error& e) {
    // filesystem_error derives from std::exception, so its handler has to stand before the general
    // one to be reached.
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive() boost %s", e.what());
    return errorArchiveFileSystem;
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive() std %s", e.what());
    return errorArchiveStd;
  } catch (...) {
    VYX_USB_LOG(LOG_ERROR, "FlashFileSystem::Archive() error");
    return errorArchiveOther;
  }
}

}  // namespace VYX_API
