// A flash image another host wrote, mounted from the emulated instrument and
// worked on as a whole: removal by pattern, the listing and the factory
// archive.  The input gives the files (names mostly plain, now and then any
// bytes, case twins and duplicates; contents of any bytes), the directory's
// own fields, then operations: RemoveFiles with a pattern ("*text",
// "*text~keep", any bytes), GetFileList into a buffer of a hostile size,
// Archive into a folder (missing, a file, one whose archive names are all
// taken, an ordinary one) with a list of expected names, RemoveFile and
// AddFileFromMemoryBuffer.  The image is built by the emulator's own writer
// (FlashImageBuilder) and laid at 1,600 KiB of a freshly erased flash.
//
// What must hold: a removal by pattern that succeeds leaves exactly the
// files the pattern spares (a name containing the text, case ignored, goes
// unless it contains the keep text); a listing ends inside its buffer; an
// archive that succeeds adds exactly one zip to its folder, under the first
// free name, holding every file with the flash's contents and the image of
// the whole flash, and reports exactly the expected names the flash lacks;
// nothing lands outside the folder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashFileSystem.h"
#include "api/flash/FlashTableOfContents.h"
#include "fuzz/CachedFileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/UsbSession.h"
#include "hostutil/zipFile.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/ManualClock.h"

namespace {

namespace fs = std::filesystem;
using VYX_API::FlashFileSystem;
using VYX_API::FlashImageBuilder;

// The instrument the file system is mounted as.
constexpr const char* kModel = vyx::fuzz::kFuzzModel;
constexpr const char* kSerial = vyx::fuzz::kFuzzSerial;
constexpr std::uint32_t kStartKiB = 1600;
constexpr std::uint32_t kSizeKiB = 960;
// The flash as the host sizes it: the area and a little more (an archive
// reads all of it).
constexpr std::size_t kFlashBytes = 3u << 20;

const char* const kNames[] = {"qz_refOscCC.bin", "qz_lfspGainCC.bin", "QZ_REFOSCCC.BIN", "jx_MFCGainConfig_A.csv",
                              "norm.bin",        "a",                 "file with spaces", "x~y",
                              "*star",           "0123456789012345678901234567890"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A zip reader spells a name that is no ASCII after its own rules (code page
// 437 for one that is no UTF-8): only ASCII names are looked up as stored.
bool Ascii(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string NameOf(vyx::fuzz::FuzzInput& in) {
  const std::uint8_t pick = in.U8();
  if (pick < 200) return kNames[pick % std::size(kNames)];
  const std::vector<std::uint8_t> raw = in.Take(in.U8() % 40);
  return std::string(raw.begin(), raw.end());
}

struct Scratch {
  std::string cache = vyx::fuzz::ScratchDir() + "/image-cache/";
  std::string archives = vyx::fuzz::ScratchDir() + "/archives";
  std::string notFolder = vyx::fuzz::ScratchDir() + "/archives-file";
  std::string unpacked = vyx::fuzz::ScratchDir() + "/unpacked";
};

const Scratch& Places() {
  static const Scratch* const s = new Scratch;
  return *s;
}

std::shared_ptr<VYX_API::EmulatedBus>& Bus() {
  static auto* const bus = [] {
    std::string error;
    auto* b = new std::shared_ptr<VYX_API::EmulatedBus>(VYX_API::EmulatedBus::FromDescription(
        std::string("bexel:") + kSerial, std::make_shared<VYX_API::ManualClock>(), error));
    FUZZ_CHECK(*b != nullptr);
    return b;
  }();
  return *bus;
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

// The contents by lower-case name of the files in the flash; a name that
// stands twice (case ignored) is not checked.
struct Contents {
  std::map<std::string, std::vector<std::uint8_t>> bytes;
  std::set<std::string> twice;
  void Put(const std::string& name, std::vector<std::uint8_t> data) {
    const std::string key = Lower(name);
    if (bytes.count(key) != 0) twice.insert(key);
    bytes[key] = std::move(data);
  }
};

void RemoveByPattern(FlashFileSystem& fileSystem, vyx::fuzz::FuzzInput& in) {
  std::string pattern = in.Bool() ? "*" : "";
  pattern += NameOf(in).substr(0, in.U8() % 12);
  if (in.Bool()) pattern += "~" + NameOf(in).substr(0, in.U8() % 6);
  const std::vector<VYX_API::FlashFileEntry> before = fileSystem.TableOfContents().Entries();
  if (fileSystem.RemoveFiles(pattern) != 0) return;
  // The files the pattern spares, in their order.
  const std::string lower = Lower(pattern);
  const std::size_t tilde = lower.find('~');
  const std::string match = lower.substr(0, tilde);
  const std::string keep = tilde == std::string::npos ? std::string() : lower.substr(tilde + 1);
  std::vector<std::string> spared;
  for (const VYX_API::FlashFileEntry& e : before) {
    const std::string name = Lower(e.name);
    const bool matches = match == "*" || name.find(match.substr(1)) != std::string::npos;
    const bool kept = tilde != std::string::npos && name.find(keep) != std::string::npos;
    if (!matches || kept) spared.push_back(e.name);
  }
  std::vector<std::string> left;
  for (const VYX_API::FlashFileEntry& e : fileSystem.TableOfContents().Entries()) left.push_back(e.name);
  FUZZ_CHECK(left == spared);
}

void Listing(FlashFileSystem& fileSystem, vyx::fuzz::FuzzInput& in) {
  const std::int32_t length = static_cast<std::int32_t>(in.U16()) - 100;
  std::unique_ptr<char[]> buffer(new char[length > 0 ? static_cast<std::size_t>(length) : 0]);
  if (fileSystem.GetFileList(length > 0 ? buffer.get() : nullptr, length) == 0)
    FUZZ_CHECK(length > 0 && std::memchr(buffer.get(), 0, static_cast<std::size_t>(length)) != nullptr);
}

void ArchiveInto(FlashFileSystem& fileSystem, vyx::fuzz::FuzzInput& in, const Contents& contents) {
  const Scratch& s = Places();
  std::error_code ec;
  fs::remove_all(s.archives, ec);
  fs::remove_all(s.notFolder, ec);
  std::string folder = s.archives;
  switch (in.U8() % 6) {
    case 0: break;  // missing
    case 1: vyx::fuzz::WriteScratchFile("archives-file", "x", 1); folder = s.notFolder; break;
    case 2:
      // Every archive name taken.
      fs::create_directories(s.archives, ec);
      for (int n = 0; n < FlashFileSystem::kMaxArchives; ++n)
        vyx::fuzz::WriteScratchFile("archives/" + std::string(kModel) + "_" + kSerial + "_" + std::to_string(n) + ".zip",
                                    "", 0);
      break;
    case 3:
      // The first few taken, one of them by a link.
      fs::create_directories(s.archives, ec);
      vyx::fuzz::WriteScratchFile("archives/" + std::string(kModel) + "_" + kSerial + "_0.zip", "", 0);
      fs::create_symlink(s.notFolder, s.archives + "/" + kModel + "_" + kSerial + "_1.zip", ec);
      break;
    default: fs::create_directories(s.archives, ec); break;
  }
  std::vector<std::string> expected;
  for (int k = 0, n = in.U8() % 8; k < n; ++k) expected.push_back(NameOf(in));
  const std::set<std::string> before = FolderEntries(s.archives);
  const auto besideBefore = FolderEntries(vyx::fuzz::ScratchDir());
  std::string missing;
  if (fileSystem.Archive(folder, expected, missing) != 0) {
    FUZZ_CHECK(FolderEntries(s.archives) == before);
    return;
  }
  FUZZ_CHECK(FolderEntries(vyx::fuzz::ScratchDir()) == besideBefore);
  // One new archive, the first free name.
  const std::set<std::string> after = FolderEntries(s.archives);
  FUZZ_CHECK(after.size() == before.size() + 1);
  std::string added;
  for (int n = 0; n < FlashFileSystem::kMaxArchives && added.empty(); ++n) {
    const std::string name = std::string(kModel) + "_" + kSerial + "_" + std::to_string(n) + ".zip";
    if (before.count(name) == 0) added = name;
  }
  FUZZ_CHECK(after.count(added) == 1);
  // The names the flash lacks, each on a line, in the given order.
  std::set<std::string> present;
  for (const VYX_API::FlashFileEntry& e : fileSystem.TableOfContents().Entries()) present.insert(Lower(e.name));
  std::string lacking;
  for (const std::string& name : expected)
    if (present.count(Lower(name)) == 0) lacking += name + "\n";
  FUZZ_CHECK(missing == lacking);
  // Its entries: every file with the flash's bytes, and the whole flash.
  fs::remove_all(s.unpacked, ec);
  VYX_API::ZipFile zip(s.archives + "/" + added, false);
  FUZZ_CHECK(zip.ExtractAll(s.unpacked) == static_cast<int>(fileSystem.TableOfContents().Count() + 1));
  for (const VYX_API::FlashFileEntry& e : fileSystem.TableOfContents().Entries()) {
    const std::string key = Lower(e.name);
    const auto it = contents.bytes.find(key);
    if (it == contents.bytes.end() || contents.twice.count(key) != 0 || !Ascii(e.name)) continue;
    FUZZ_CHECK(vyx::fuzz::ReadFileBytes(s.unpacked + "/" + e.name) == it->second);
  }
  std::vector<std::uint8_t> flash;
  {
    auto lock = Bus()->Lock();
    const auto& all = Bus()->Instrument(0).Firmware().SystemFlash().Contents();
    flash.assign(all.begin(), all.begin() + kFlashBytes);
  }
  FUZZ_CHECK(vyx::fuzz::ReadFileBytes(s.unpacked + "/" + kModel + "_" + kSerial + ".bin") == flash);
  fs::remove_all(s.unpacked, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  std::vector<FlashImageBuilder::File> files;
  Contents contents;
  for (int k = 0, n = in.U8() % 72; k < n && !in.Empty(); ++k) {
    FlashImageBuilder::File f;
    f.name = NameOf(in);
    f.data = in.Block();
    f.addedUs = FlashImageBuilder::UNIX_EPOCH_US + static_cast<std::uint64_t>(in.U32()) * 1000000u;
    contents.Put(f.name, f.data);
    files.push_back(std::move(f));
  }
  FlashImageBuilder::Directory directory;
  directory.flashKind = in.U8() & 1;
  const std::vector<std::uint8_t> generation = in.Take(16);
  std::copy(generation.begin(), generation.end(), directory.generation.begin());
  directory.createdUs = FlashImageBuilder::UNIX_EPOCH_US + static_cast<std::uint64_t>(in.U32()) * 1000000u;
  directory.committedUs = directory.createdUs + static_cast<std::uint64_t>(in.U32()) * 1000000u;
  directory.commits = 1 + in.U16();
  const std::vector<std::uint8_t> image = FlashImageBuilder::FileSystem(kSizeKiB, files, directory);
  {
    auto lock = Bus()->Lock();
    VYX_API::FlashMemory& flash = Bus()->Instrument(0).Firmware().SystemFlash();
    flash.EraseAll();
    if (!image.empty()) flash.Load(std::size_t{kStartKiB} * 1024, image);
  }

  const Scratch& s = Places();
  std::error_code ec;
  fs::remove_all(s.cache, ec);
  const VYX_API::CacheSettings::Clock clock = &VYX_API::CacheSettings::SystemNowUs;
  vyx::fuzz::WithCachedFileSystem(Bus(), s.cache, clock, [&](FlashFileSystem& fileSystem) {
    if (fileSystem.Mount(kModel, kSerial, false) != 0) return;
    bool archived = false;  // one archive an input: each reads and packs the whole flash
    for (int k = 0; k < 12 && !in.Empty(); ++k) {
      switch (in.U8() % 5) {
        case 0: RemoveByPattern(fileSystem, in); break;
        case 1: Listing(fileSystem, in); break;
        case 2:
          if (!archived) ArchiveInto(fileSystem, in, contents);
          archived = true;
          break;
        case 3: {
          const std::string name = NameOf(in);
          if (fileSystem.RemoveFile(name, in.Bool()) == 0) contents.bytes.erase(Lower(name));
          break;
        }
        default: {
          const std::string name = NameOf(in);
          const std::vector<std::uint8_t> bytes = in.Block();
          if (fileSystem.AddFileFromMemoryBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), name,
                                                 in.Bool()) == 0) {
            contents.bytes[Lower(name)] = bytes;
          }
          break;
        }
      }
    }
  }, kFlashBytes >> 20);
  fs::remove_all(s.archives, ec);
  return 0;
}
