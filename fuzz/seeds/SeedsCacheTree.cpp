// Seeds of the cache_tree target: a cache as the project's writers leave it
// ("MRU.bin" from CacheSettings for three instruments, "CacheIndex" and a
// cache file from a mount of the emulated instrument's nominal calibration
// set, "norm.bin" from the normalisation cache after a small alignment),
// and the same with links out of the cache where folders belong.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "api/flash/CacheSettings.h"
#include "fuzz/CachedFileSystem.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NormCacheBench.h"
#include "platform/instrument/ManualClock.h"

namespace {

using VYX_API::CacheSettings;

// Indices into the harness's component names.
enum TreeName : std::uint8_t { kTreeModel, kTreeSerial, kTreeFactoryCal, kTreeMfcFolder, kTreeMru, kTreeIndex,
                               kTreeRefOsc, kTreeLfGain, kTreeNorm };
// The harness's bases of the tree: the root, the instrument's system folder,
// the normalisation cache's folder.
enum TreeBase : std::uint8_t { kBaseRoot, kBaseInstrument, kBaseNorm };
// The harness's operations.
enum TreeOp : std::uint8_t { kOpCaching, kOpCachePath, kOpCreate, kOpRemove, kOpMount, kOpNorm };

struct CacheFiles {
  std::vector<std::uint8_t> mru, index, refOsc, norm;
};

CacheFiles WrittenCache() {
  CacheFiles out;
  const std::string root = vyx::fuzz::ScratchDir() + "/seed-cache/";
  std::uint64_t now = CacheSettings::kUnixEpochUs + 1700000000ull * 1000000u;
  const CacheSettings::Clock clock = [&now] { return now; };
  {
    CacheSettings cache(root, clock);
    std::wstring folder;
    for (const char* serial : {"B0000003", "B0000002"}) {
      cache.GetCachingDirectory(folder, "VYXB03A", serial, false);
      now += 3600ull * 1000000u;
    }
  }
  std::string error;
  auto bus = VYX_API::EmulatedBus::FromDescription("bexel:B0000001,cal=nominal",
                                                   std::make_shared<VYX_API::ManualClock>(), error);
  if (!bus) return out;
  vyx::fuzz::WithCachedFileSystem(bus, root, clock, [](VYX_API::FlashFileSystem& fs) { fs.Mount("VYXB06A", "B0000001", false); });
  out.mru = vyx::fuzz::ReadFileBytes(root + CacheSettings::kMruFile);
  const std::string folder = root + "VYXB06A/B0000001/" + CacheSettings::kSystemFolder;
  out.index = vyx::fuzz::ReadFileBytes(folder + VYX_API::FlashFileSystem::kCacheIndex);
  out.refOsc = vyx::fuzz::ReadFileBytes(folder + "qz_refOscCC.bin");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  vyx::fuzz::NormCacheBench bench;
  vyx::fuzz::NormCacheBench::Live live(bench);
  bench.Fill(live);
  auto norm = bench.Cache();
  if (norm.WriteCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager,
                      vyx::fuzz::NormCacheBench::kTemperature) == 0)
    out.norm = vyx::fuzz::ReadFileBytes(norm.GetPath());
  return out;
}

class TreeSeed {
 public:
  // An object of the tree: base, kind (1 a file of bytes, 2 a link outside,
  // 4 a link to the root) and a one-component path.
  TreeSeed& Entry(TreeBase base, std::uint8_t kind, TreeName name, const std::vector<std::uint8_t>& bytes = {}) {
    ++m_entries;
    m_tree.insert(m_tree.end(), {base, kind, 0, name});
    if (kind == 1) Block(m_tree, bytes);
    return *this;
  }
  TreeSeed& Op(TreeOp op, std::vector<std::uint8_t> args = {}) {
    m_ops.insert(m_ops.end(), {1, 0, op});  // an hour later
    m_ops.insert(m_ops.end(), args.begin(), args.end());
    return *this;
  }
  std::vector<std::uint8_t> Bytes(const std::vector<std::uint8_t>& mru) const {
    std::vector<std::uint8_t> out{m_entries};
    out.insert(out.end(), m_tree.begin(), m_tree.end());
    Block(out, mru);
    out.insert(out.end(), m_ops.begin(), m_ops.end());
    return out;
  }

 private:
  static void Block(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  std::uint8_t m_entries = 0;
  std::vector<std::uint8_t> m_tree, m_ops;
};

// The instrument's own names (a pick below 160), the system folder.
const std::vector<std::uint8_t> kUsualCaching{0, 0, 0};
// Mount with the cache index loaded, then read two files.
const std::vector<std::uint8_t> kMountReading{1, 2, kTreeRefOsc, kTreeLfGain};
// The instrument's folder, relative ("VYXB06A/B0000001/"), for create and remove.
const std::vector<std::uint8_t> kInstrumentFolder{4, 2, kTreeModel, 0, kTreeSerial, 0, 0};

}  // namespace

VYX_FUZZ_SEEDS(cache_tree) {
  const CacheFiles files = WrittenCache();
  if (files.mru.empty() || files.index.empty()) return;
  sink.Add("written_cache", TreeSeed()
                                .Entry(kBaseInstrument, 1, kTreeIndex, files.index)
                                .Entry(kBaseInstrument, 1, kTreeRefOsc, files.refOsc)
                                .Entry(kBaseNorm, 1, kTreeNorm, files.norm)
                                .Op(kOpCaching, kUsualCaching)
                                .Op(kOpMount, kMountReading)
                                .Op(kOpNorm, {1})
                                .Op(kOpCachePath, {0, 0, 1})
                                .Bytes(files.mru));
  sink.Add("create_remove", TreeSeed()
                                .Op(kOpCreate, kInstrumentFolder)
                                .Op(kOpCaching, kUsualCaching)
                                .Op(kOpRemove, kInstrumentFolder)
                                .Op(kOpMount, kMountReading)
                                .Bytes(files.mru));
  sink.Add("links_out", TreeSeed()
                            .Entry(kBaseRoot, 2, kTreeModel)
                            .Entry(kBaseInstrument, 4, kTreeMfcFolder)
                            .Entry(kBaseNorm, 2, kTreeNorm)
                            .Op(kOpCaching, kUsualCaching)
                            .Op(kOpMount, kMountReading)
                            .Op(kOpNorm, {1})
                            .Op(kOpRemove, kInstrumentFolder)
                            .Bytes(files.mru));
}
