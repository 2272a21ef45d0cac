// The host calibration cache over a hostile folder tree: below the cache
// root and the normalisation cache's folder the input lays out folders,
// files, links (to folders and files outside, to the root, dangling, up the
// tree) and named pipes, and writes "MRU.bin"; then the cache's bookkeeping
// (CacheSettings: GetCachingDirectory, CachePath, CreateCachePath,
// RemoveCachePath with texts of any bytes, absolute ones included), the
// system flash file system mounted through it from the emulated instrument's
// nominal calibration set (cache files and "CacheIndex" in the tree) and the
// normalisation cache ("norm.bin") read and written.
//
// What must hold: nothing outside the cache is created, changed or removed
// (the sentinels beside and above the root, and what the links point at);
// a folder the cache hands out lies below the root and is reached through
// folders only; a flash file read through the cache is the flash's own.
// Skipped, being mended apart: texts holding a NUL byte (the below-the-root
// check of such components is the subject of its own change).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/usb/cUSBController.h"
#include "fuzz/CachedFileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "hostutil/StringConversion.h"
#include "platform/os/SafeFs.h"
#include "fuzz/NormCacheBench.h"
#include "fuzz/UsbSession.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/ManualClock.h"

namespace {

namespace fs = std::filesystem;
using VYX_API::CacheSettings;
using VYX_API::FlashFileSystem;

// The instrument the file system is mounted as.
constexpr const char* kModel = vyx::fuzz::kFuzzModel;
constexpr const char* kSerial = vyx::fuzz::kFuzzSerial;
// Names the tree and the texts are built from: the cache's own, and a few
// that a file system reads differently or that are merely awkward.
const char* const kComponents[] = {kModel,      kSerial,       "FactoryCal", "MFCFactoryCal", "MRU.bin",
                                   "CacheIndex", "qz_refOscCC.bin", "qz_lfspGainCC.bin", "norm.bin", "x",
                                   ".",          "..",          "a b",        "\\",            "~",
                                   "*",          "\xff\xfe",    "VYXB03A",    "B0000002",      ""};

// One entry of the process's fixed layout: the ProgramData root (which the
// normalisation bench points at), the cache root below it, and the folder
// beside it that no cache operation may touch.
struct Layout {
  std::string programData = vyx::fuzz::ScratchDir() + "/programdata";
  std::string root = programData + "/" + CacheSettings::kRootSuffix;
  std::string norm = programData + "/" + VYXBexel_API::NormalizationCache::kFolder;
  std::string outside = vyx::fuzz::ScratchDir() + "/outside";
};

const Layout& Paths() {
  static const Layout* const layout = new Layout;
  return *layout;
}

// The kind and content of every object below a folder, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    std::string what;
    if (fs::is_symlink(st)) {
      what = "link " + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_regular_file(st)) {
      const auto bytes = vyx::fuzz::ReadFileBytes(it->path().string());
      what = "file " + std::string(bytes.begin(), bytes.end());
    } else if (fs::is_directory(st)) {
      what = "folder";
    } else {
      what = "other";
    }
    out[it->path().string()] = what;
  }
  return out;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The sentinels: the folder beside the root (with a folder and files links
// point at) and a file above the root, made once.
void MakeSentinels() {
  const Layout& p = Paths();
  std::error_code ec;
  fs::create_directories(p.outside + "/sub", ec);
  WriteFile(p.outside + "/keep.txt", "outside");
  WriteFile(p.outside + "/sub/keep.txt", "outside sub");
  fs::create_directories(p.programData + "/Quvenne/VYX/USB", ec);
  WriteFile(p.programData + "/Quvenne/VYX/USB/keep.txt", "above the root");
}

// The emulated instrument with the nominal calibration set in its flash, and
// the files of it that the harness asks for as a clean cache reads them: the
// bytes every read through a hostile one must give.
struct Instrument {
  std::shared_ptr<VYX_API::EmulatedBus> bus;
  std::map<std::string, std::vector<std::uint8_t>> files;
};

Instrument& Emulated() {
  static Instrument* const instrument = [] {
    auto* i = new Instrument;
    std::string error;
    i->bus = VYX_API::EmulatedBus::FromDescription(std::string("bexel:") + kSerial + ",cal=nominal",
                                                   std::make_shared<VYX_API::ManualClock>(), error);
    FUZZ_CHECK(i->bus != nullptr);
    const std::string clean = vyx::fuzz::ScratchDir() + "/clean-cache/";
    vyx::fuzz::WithCachedFileSystem(i->bus, clean, &CacheSettings::SystemNowUs, [&](FlashFileSystem& fileSystem) {
      FUZZ_CHECK(fileSystem.Mount(kModel, kSerial, false) == 0);
      for (const char* name : kComponents) {
        std::vector<std::uint8_t> buffer(65536);
        std::uint32_t length = 0;
        if (fileSystem.RetrieveFileToMemoryBuffer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length,
                                                  name) == 0)
          i->files[name].assign(buffer.begin(), buffer.begin() + length);
      }
    });
    FUZZ_CHECK(i->files.size() >= 2);
    std::error_code ec;
    fs::remove_all(clean, ec);
    return i;
  }();
  return *instrument;
}

// A relative path of components below the root (no "..", which would put
// the harness's own tree outside): between one and four of them.
std::string TreePath(vyx::fuzz::FuzzInput& in) {
  std::string path;
  const int depth = 1 + in.U8() % 4;
  for (int k = 0; k < depth; ++k) {
    std::string c = kComponents[in.U8() % std::size(kComponents)];
    if (c.empty() || c == "." || c == "..") c = "y";
    path += (k == 0 ? "" : "/") + c;
  }
  return path;
}

// Makes the folders of path below the ProgramData root; false when one on
// the way is not a folder (the harness follows none of the tree's links).
bool MakeTreeFolders(const std::string& path) {
  const std::string& top = Paths().programData;
  std::string at = top;
  std::size_t start = top.size() + 1;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) break;  // the last component is the object itself
    at = path.substr(0, end);
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (::mkdir(at.c_str(), 0700) != 0) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Lays one object of the input's tree out below base (a folder below the
// ProgramData root, ending in '/').
void LayOut(vyx::fuzz::FuzzInput& in, const std::string& base) {
  const std::uint8_t kind = in.U8();
  const std::string path = base + TreePath(in);
  const std::vector<std::uint8_t> bytes = kind % 8 == 1 ? in.Block() : std::vector<std::uint8_t>();
  std::error_code ec;
  if (!MakeTreeFolders(path) || fs::exists(fs::symlink_status(path, ec))) return;
  const Layout& p = Paths();
  switch (kind % 8) {
    case 0: ::mkdir(path.c_str(), 0700); break;
    case 1: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        vyx::os::writeAll(fd, bytes.data(), bytes.size());
        ::close(fd);
      }
      break;
    }
    case 2: fs::create_directory_symlink(p.outside, path, ec); break;
    case 3: fs::create_symlink(p.outside + "/keep.txt", path, ec); break;
    case 4: fs::create_directory_symlink(p.root, path, ec); break;
    case 5: fs::create_symlink(p.outside + "/gone", path, ec); break;
    case 6: fs::create_directory_symlink("../../../../../../outside", path, ec); break;
    default: ::mkfifo(path.c_str(), 0600); break;
  }
}

// A folder text for CreateCachePath / RemoveCachePath: components joined by
// '/' or '\', relative or absolute (inside the root, the root itself, or
// outside it).
std::string FolderText(vyx::fuzz::FuzzInput& in) {
  const Layout& p = Paths();
  std::string text;
  switch (in.U8() % 5) {
    case 0: text = p.root; break;
    case 1: text = p.root.substr(0, p.root.size() - 1); break;
    case 2: text = p.outside + "/"; break;
    case 3: text = "/"; break;
    default: break;
  }
  const int n = in.U8() % 6;
  for (int k = 0; k < n; ++k) {
    text += kComponents[in.U8() % std::size(kComponents)];
    text += (in.U8() & 1) != 0 ? "\\" : "/";
  }
  if (in.Bool()) {
    const std::vector<std::uint8_t> raw = in.Take(in.U8() % 48);
    text.append(raw.begin(), raw.end());
  }
  return text;
}

// A model or serial: the instrument's, another plain one, or any bytes.
std::string NameText(vyx::fuzz::FuzzInput& in, const char* usual) {
  const std::uint8_t pick = in.U8();
  if (pick < 160) return usual;
  if (pick < 200) return kComponents[pick % std::size(kComponents)];
  const std::vector<std::uint8_t> raw = in.Take(in.U8() % 40);
  return std::string(raw.begin(), raw.end());
}

bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The folder lies below the root and every component on the way is a folder.
bool FoldersBelowRoot(const std::string& folder) {
  const std::string& root = Paths().root;
  if (folder.compare(0, root.size(), root) != 0) return false;
  std::string at = root.substr(0, root.size() - 1);
  std::string rest = folder.substr(root.size());
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) {
      at += "/" + rest.substr(start, end - start);
      struct stat st {};
      if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    start = end + 1;
  }
  return true;
}

void MountThroughCache(vyx::fuzz::FuzzInput& in, const CacheSettings::Clock& clock) {
  Instrument& instrument = Emulated();
  const bool loadIndex = in.Bool();
  std::vector<std::string> names;
  for (int k = 0, n = in.U8() % 4; k < n; ++k) names.push_back(kComponents[in.U8() % std::size(kComponents)]);
  vyx::fuzz::WithCachedFileSystem(instrument.bus, Paths().root, clock, [&](FlashFileSystem& fileSystem) {
    if (loadIndex) fileSystem.LoadCacheIndex();
    if (fileSystem.Mount(kModel, kSerial, false) != 0) return;
    for (const std::string& name : names) {
      std::vector<std::uint8_t> buffer(65536);
      std::uint32_t length = 0;
      if (fileSystem.RetrieveFileToMemoryBuffer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length,
                                                name) == 0) {
        // The file as the flash holds it, whatever the cache held.
        const auto it = instrument.files.find(name);
        FUZZ_CHECK(it != instrument.files.end());
        FUZZ_CHECK(std::equal(buffer.begin(), buffer.begin() + length, it->second.begin(), it->second.end()));
      }
      wchar_t path[1024];
      if (fileSystem.RetrievePathToFlashFile(path, 1024, name) == 0) {
        const std::string host = VYX_API::wstring2string(path);
        FUZZ_CHECK(FoldersBelowRoot(host.substr(0, host.rfind('/') + 1)));
      }
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vyx::fuzz::NormCacheBench bench;  // points the ProgramData root at the layout's
  static const bool made = (MakeSentinels(), true);
  (void)made;
  const Layout& p = Paths();
  const auto outsideBefore = Snapshot(p.outside);
  const auto aboveBefore = vyx::fuzz::ReadFileBytes(p.programData + "/Quvenne/VYX/USB/keep.txt");

  vyx::fuzz::FuzzInput in(data, size);
  std::error_code ec;
  fs::create_directories(p.root, ec);
  fs::create_directories(p.norm, ec);
  // The tree: below the root, below the instrument's folder, or where the
  // normalisation cache lives.
  const std::string bases[] = {p.root, p.root + kModel + "/" + kSerial + "/" + CacheSettings::kSystemFolder,
                               p.norm + "/"};
  for (int k = 0, n = in.U8() % 16; k < n; ++k) LayOut(in, bases[in.U8() % 3]);
  const std::vector<std::uint8_t> mru = in.Block();
  if (!mru.empty()) {
    const int fd = ::open((p.root + CacheSettings::kMruFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      vyx::os::writeAll(fd, mru.data(), mru.size());
      ::close(fd);
    }
  }

  std::uint64_t nowUs = CacheSettings::kUnixEpochUs + 1700000000ull * 1000000u;
  const CacheSettings::Clock clock = [&nowUs] { return nowUs; };
  CacheSettings cache(p.root, clock);
  for (int k = 0; k < 16 && !in.Empty(); ++k) {
    nowUs += static_cast<std::uint64_t>(in.U16()) * 3600ull * 1000000u;
    switch (in.U8() % 6) {
      case 0: {
        const std::string model = NameText(in, kModel), serial = NameText(in, kSerial);
        if (HasNul(model) || HasNul(serial)) break;
        std::wstring folder;
        if (cache.GetCachingDirectory(folder, model, serial, in.Bool()) == 0) {
          const std::string path = VYX_API::wstring2string(folder);
          FUZZ_CHECK(FoldersBelowRoot(path));
          FUZZ_CHECK(FoldersBelowRoot(p.root + model + "/" + serial + "/" + CacheSettings::kSystemFolder));
          FUZZ_CHECK(FoldersBelowRoot(p.root + model + "/" + serial + "/" + CacheSettings::kMfcFolder));
          FUZZ_CHECK(cache.List().size() <= CacheSettings::kMruCapacity + 1);
          for (const CacheSettings::MruRecord& r : cache.List())
            FUZZ_CHECK(CacheSettings::IsValidComponent(r.model) && CacheSettings::IsValidComponent(r.serial));
        }
        break;
      }
      case 1: {
        const std::string model = NameText(in, kModel), serial = NameText(in, kSerial);
        std::string folder;
        if (cache.CachePath(folder, model, serial, in.Bool()) == 0) FUZZ_CHECK(folder.compare(0, p.root.size(), p.root) == 0);
        break;
      }
      case 2: {
        const std::string folder = FolderText(in);
        if (!HasNul(folder)) cache.CreateCachePath(folder);
        break;
      }
      case 3: {
        const std::string folder = FolderText(in);
        if (!HasNul(folder)) cache.RemoveCachePath(folder);
        break;
      }
      case 4:
        MountThroughCache(in, clock);
        break;
      default: {
        vyx::fuzz::NormCacheBench::Live live(bench);
        auto norm = bench.Cache();
        if (norm.ReadCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager) != 0 && in.Bool()) {
          bench.Fill(live);
          norm.WriteCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager,
                          vyx::fuzz::NormCacheBench::kTemperature);
        }
        break;
      }
    }
    FUZZ_CHECK(Snapshot(p.outside) == outsideBefore);
    FUZZ_CHECK(vyx::fuzz::ReadFileBytes(p.programData + "/Quvenne/VYX/USB/keep.txt") == aboveBefore);
  }
  // The next input lays its own tree out.
  fs::remove_all(p.root, ec);
  fs::remove_all(p.norm, ec);
  return 0;
}
