// The normalisation cache file "norm.bin": the byte image written from fixed
// live objects against a layout built here field by field, the round trip
// into fresh objects, the status rules of the read (serial, version, warm-up,
// alignment age, records that cannot be restored), the failing write that
// removes the file, the file's rights, and damaged or hostile files refused
// before anything is read from them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/support/CalibDataValues.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/NormalizationCache.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/bexel/tests/CalibTableFixture.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::CalibrationConstantsBexel;
using VYXBexel_API::HDRNormCorrection;
using VYXBexel_API::IFNormCorrection;
using VYXBexel_API::NormalizationCache;
using VYXBexel_API::RFPathGainNormCalibConstant;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::int64_t kAlignmentTime = 0x01DA2B3C4D5E6F70;  // 100 ns units
constexpr double kTemperature = 41.25;
// The VGA and attenuator records are a 4-byte count and 32 floats, 132 bytes. The gain record is a
// count, two double frequencies and two rows of two floats: 4 + 16 + 16 = 36.
constexpr int kVgaSize = 4 + 4 * 32, kAttenSize = kVgaSize, kGainSize = 36;
constexpr int kPrbsLines = 3, kHdrLines = 2;
// Each PRBS line takes four doubles and each HDR line three, after a 4-byte count: 4 + 32 * 3 =
// 100 and 4 + 24 * 2 = 52 bytes.
constexpr int kPrbsSize = 4 + 32 * kPrbsLines, kHdrSize = 4 + 24 * kHdrLines;
constexpr int kRecordSizes[5] = {kVgaSize, kAttenSize, kGainSize, kPrbsSize, kHdrSize};
// Running sums of the record sizes behind the 384-byte header: 384, 516, 648, 684 and 784. With
// the last record's 52 bytes the file is 836 bytes long. A change to one size moves each record
// behind it.
constexpr int kRecordStart[5] = {384, 384 + kVgaSize, 384 + 2 * kVgaSize, 384 + 2 * kVgaSize + kGainSize,
                                 384 + 2 * kVgaSize + kGainSize + kPrbsSize};
constexpr int kFileSize = kRecordStart[4] + kHdrSize;

// The device manager with the alignment bookkeeping that the cache reads
// and sets, each answer a member; the values handed in are kept.
class AlignmentManager : public FakeDataManager {
 public:
  // The defaults describe a current alignment, with which a read answers 0; a test changes just
  // the answer it is about.
  bool warmupDone = true;
  bool intervalElapsed = false;
  bool driftExceeded = false;
  ReturnStatus driftStatus = noError;
  std::u16string nomenclature16;  // the UTF-16 nomenclature when set
  // These stay empty until the cache calls the setter, so a test can tell "never reported" from a
  // reported zero.
  std::optional<std::int64_t> lastAlignmentTime;
  std::optional<double> alignmentTemperature;
  std::optional<std::int32_t> alignmentNeeded;

  ReturnStatus GetWarmupStatus(bool* done) override {
    *done = warmupDone;
    return noError;
  }
  ReturnStatus GetAlignmentIntervalElapsed(bool* elapsed) override {
    *elapsed = intervalElapsed;
    return noError;
  }
  ReturnStatus GetTemperatureDriftExceeded(bool* exceeded) override {
    *exceeded = driftExceeded;
    return driftStatus;
  }
  ReturnStatus SetLastAlignmentTime(const std::int64_t* ticks) override {
    lastAlignmentTime = *ticks;
    return noError;
  }
  ReturnStatus SetAlignmentTemperature(double degC) override {
    alignmentTemperature = degC;
    return noError;
  }
  ReturnStatus SetAlignmentNeeded(std::int32_t state) override {
    alignmentNeeded = state;
    return noError;
  }
  ReturnStatus GetNomenclature(std::u16string& out) override {
    // The base class answers from its own nomenclature member; the UTF-16 member is needed only
    // for text such as surrogate pairs.
    if (nomenclature16.empty()) return FakeDataManager::GetNomenclature(out);
    out = nomenclature16;
    return noError;
  }
};

// The live objects the cache reads from and writes into.
struct LiveObjects {
  LiveObjects(DataManagerBase& manager, cHW& hw) : constants(manager, hw) {
    // ReadCache answers 3903 without opening the file while this table is not enabled, and
    // WriteCache then stores an empty PRBS record, so the usual starting state is enabled.
    constants.GetPRBSNormCalibConstant().SetEnable(true);
  }
  CalibrationConstantsBexel constants;
  IFNormCorrection ifNorm;
  HDRNormCorrection hdrNorm;

  RFPathGainNormCalibConstant& Gain() { return constants.GetRFPathGainNormCalibConstant(); }
  bool VgaEnabled() { return dynamic_cast<CalibConstantBase&>(*constants.GetRFPathIFVGAConstant()).GetEnable(); }
  std::vector<float> Vga() { return VYX_API::test::CalibDataValues(*constants.GetRFPathIFVGAConstant()); }
  std::vector<float> Atten() { return VYX_API::test::CalibDataValues(*constants.GetRFPathIFAttenConstant()); }
  // Row 0 of the matrix holds the levels with the preamplifier off, row 1 those with it on. The
  // call also changes the selected row, so a test that checks GetPreampSelect has to do so before
  // it calls this.
  std::vector<float> Align(bool preamp) {
    Gain().SelectPreampRow(preamp);
    const DSPL::MatReal32& m = Gain().GetALIGN();
    const int r = preamp ? 1 : 0;
    return {m[r][0], m[r][1]};
  }
};

std::vector<double> ToStd(const DSPL::VecReal64& v) {
  return std::vector<double>(v.DataPtr(), v.DataPtr() + v.GetSize());
}

// The fixed contents of the live objects.
float VgaValue(int i) { return -20.0f + 0.37f * static_cast<float>(i); }
// The two tables differ in start and slope, so records read in each other's place would show.
// Writer, image and check all use the same float expression, which lets them be compared bit for
// bit.
float AttenValue(int i) { return -3.0f - 1.01f * static_cast<float>(i); }
constexpr float kAlignOff[2] = {-32.5f, -34.0625f};
constexpr float kAlignOn[2] = {-22.25f, -24.125f};
// In the order of GetPrbsNormData: frequencies, amplitudes, phases, excess phases.
const std::vector<double> kPrbs[4] = {
    {-5.0e6, 0.0, 5.5e6}, {0.125, -0.25, 0.5}, {0.01, -0.02, 0.03}, {1e-3, 2e-3, -3e-3}};
const std::vector<double> kHdr[3] = {{21.5e6, 24.25e6}, {-50.5, -51.0}, {1.1, 0.4}};

DSPL::VecReal64 Vec(const std::vector<double>& v) {
  DSPL::VecReal64 out(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
  return out;
}

// ---- the expected image, field by field

void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  // Shifting instead of copying memory fixes the byte order whatever the host: 0x12345678 is
  // stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set64(Bytes& b, std::size_t at, std::uint64_t v) {
  // The cast drops the upper half, so the low word goes first and the whole value is
  // little-endian.
  Set32(b, at, static_cast<std::uint32_t>(v));
  Set32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
void SetF32(Bytes& b, std::size_t at, float f) {
  std::uint32_t u;
  // The bit pattern is copied, not the value converted, so the float reaches the file unrounded.
  std::memcpy(&u, &f, 4);
  Set32(b, at, u);
}
void SetF64(Bytes& b, std::size_t at, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  Set64(b, at, u);
}
std::int32_t Get32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  // Each byte is widened to unsigned 32 bits before the shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The image of the fixed objects with serial "B01A23456789CDE" (the
// manager's 16 characters cut to 15) and the first 26 characters of the
// nomenclature.
Bytes ExpectedImage() {
  // The image starts as zeros and is later compared whole, so the gaps between the header fields
  // must be written as zeros too.
  Bytes b(kFileSize, 0);
  Set32(b, 0, 0x12345678);
  Set32(b, 4, 0x01000001);
  const std::string serial = "B01A23456789CDE";
  // The 15 characters fill bytes 128 to 142. Byte 143 stays zero and ends the text before the
  // nomenclature at 144.
  std::memcpy(b.data() + 128, serial.data(), serial.size());
  const std::string nomenclature = "VYXB06A 6 GHz spectrum ana";
  // The text is held as UTF-16 units, two bytes each; for ASCII only the low byte is set. 26 units
  // fill bytes 144 to 195 and the zero unit at 196 ends them, just before the temperature at 198.
  for (std::size_t i = 0; i < nomenclature.size(); ++i) b[144 + 2 * i] = static_cast<std::uint8_t>(nomenclature[i]);
  SetF64(b, 198, kTemperature);
  Set64(b, 206, static_cast<std::uint64_t>(kAlignmentTime));
  b[214] = 1;
  // The size table has one 32-bit entry per record, so the VGA entry is at 256 and the HDR entry
  // at 256 + 16. The tests below patch these entries.
  for (int r = 0; r < 5; ++r) Set32(b, 256 + 4 * r, static_cast<std::uint32_t>(kRecordSizes[r]));
  std::size_t at = 384;
  Set32(b, at, 32);
  for (int i = 0; i < 32; ++i) SetF32(b, at + 4 + 4 * i, VgaValue(i));
  at += kVgaSize;
  Set32(b, at, 32);
  for (int i = 0; i < 32; ++i) SetF32(b, at + 4 + 4 * i, AttenValue(i));
  at += kAttenSize;
  // The gain record holds its count, then both frequencies, then the row with the preamplifier off
  // and last the row with it on.
  Set32(b, at, 2);
  SetF64(b, at + 4, 10e6);
  SetF64(b, at + 12, 112e6);
  SetF32(b, at + 20, kAlignOff[0]);
  SetF32(b, at + 24, kAlignOff[1]);
  SetF32(b, at + 28, kAlignOn[0]);
  SetF32(b, at + 32, kAlignOn[1]);
  at += kGainSize;
  Set32(b, at, kPrbsLines);
  // The vectors follow one another whole, not line by line: entry i of vector v is at 4 + 8 * (3 v
  // + i), so the second phase (v = 2, i = 1) is at offset 60. The HDR record below is laid out the
  // same way.
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < kPrbsLines; ++i) SetF64(b, at + 4 + 8 * (v * kPrbsLines + i), kPrbs[v][i]);
  at += kPrbsSize;
  Set32(b, at, kHdrLines);
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < kHdrLines; ++i) SetF64(b, at + 4 + 8 * (v * kHdrLines + i), kHdr[v][i]);
  return b;
}

// Each test works on a real file below a private root. Filled objects are written, or image bytes
// are put in place directly, and Fresh objects are read into, so whatever those hold afterwards
// came from the file. The manager member keeps what the cache reported. The environment variable
// set here belongs to the whole process, so TearDown has to put it back.
class NormalizationCacheTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    // A ProgramData root of this test's own: test processes run side by side.
    const char* base = std::getenv("VYX_PROGRAMDATA");
    // An empty value counts as unset: the system's temporary folder is used instead and TearDown
    // removes the variable.
    if (base && *base) m_savedRoot = base;
    m_root = fs::path(m_savedRoot.empty() ? fs::temp_directory_path().string() : m_savedRoot) /
             ("norm-cache-" + std::to_string(::getpid()));
    // A process number can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    fs::permissions(m_root, fs::perms::owner_all);
    ::setenv("VYX_PROGRAMDATA", m_root.c_str(), 1);
    // Both texts are longer than the file's fields, 16 characters against 15 and more than 26
    // units, so each written image also checks the cutting.
    manager.serialNumber = "B01A23456789CDEF";
    manager.nomenclature = "VYXB06A 6 GHz spectrum analyzer";
  }
  void TearDown() override {
    // With the error code a failed removal does not throw, and the variable is still restored
    // below.
    std::error_code ec;
    fs::remove_all(m_root, ec);
    if (m_savedRoot.empty()) {
      ::unsetenv("VYX_PROGRAMDATA");
    } else {
      ::setenv("VYX_PROGRAMDATA", m_savedRoot.c_str(), 1);
    }
    CalibTableFixture::TearDown();
  }

  NormalizationCache MakeCache() {
    // The fixed clock makes the alignment time in the header predictable, without which the image
    // could not be compared byte for byte.
    return NormalizationCache([] { return kAlignmentTime; });
  }
  std::unique_ptr<LiveObjects> Fresh() { return std::make_unique<LiveObjects>(manager, hw); }
  // Live objects holding the fixed alignment results.
  std::unique_ptr<LiveObjects> Filled() {
    auto o = Fresh();
    std::vector<float> vga(32), atten(32);
    for (int i = 0; i < 32; ++i) vga[i] = VgaValue(i), atten[i] = AttenValue(i);
    EXPECT_EQ(o->constants.GetRFPathIFVGAConstant()->SetCalibData(32, vga.data()), 0);
    EXPECT_EQ(o->constants.GetRFPathIFAttenConstant()->SetCalibData(32, atten.data()), 0);
    // SetAlignLevels writes the row selected at that moment, so the row is chosen before each
    // call; leaving one out would write both sets into the same row.
    o->Gain().SelectPreampRow(false);
    EXPECT_EQ(o->Gain().SetAlignLevels(2, kAlignOff), 0);
    o->Gain().SelectPreampRow(true);
    EXPECT_EQ(o->Gain().SetAlignLevels(2, kAlignOn), 0);
    o->ifNorm.SetPrbsNormData(Vec(kPrbs[0]), Vec(kPrbs[1]), Vec(kPrbs[2]), Vec(kPrbs[3]));
    EXPECT_EQ(o->hdrNorm.SetHdrNormData(Vec(kHdr[0]), Vec(kHdr[1]), Vec(kHdr[2])), 0);
    return o;
  }

  fs::path CacheFile() const { return m_root / "Quvenne/VYX/NormalizationCache/norm.bin"; }
  Bytes FileBytes() const {
    std::ifstream in(CacheFile(), std::ios::binary);
    // A file that cannot be opened gives an empty vector, not a failure, so a comparison with
    // expected bytes still catches it.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void PutFile(const Bytes& b) const {
    // This goes round the cache class, so the folder may not exist yet when a test starts with a
    // prepared file.
    fs::create_directories(CacheFile().parent_path());
    std::ofstream out(CacheFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Each read uses a new cache object, so nothing remembered from a write can help it.
  ReturnStatus Read(LiveObjects& o) { return MakeCache().ReadCache(o.constants, o.ifNorm, o.hdrNorm, manager); }

  // Nothing of the file reached the live objects.
  static void ExpectNothingExported(LiveObjects& o) {
    // Meant for Fresh objects, whose tables start disabled and whose levels start at zero.
    EXPECT_FALSE(o.VgaEnabled());
    EXPECT_FALSE(o.constants.GetRFPathIFAttenCalibConstant().GetEnable());
    EXPECT_EQ(o.Align(false), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(o.Align(true), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_FALSE(o.ifNorm.HasNormData());
    EXPECT_FALSE(o.hdrNorm.IsValid());
  }
  // The first four records reached the live objects.
  static void ExpectFourRecordsExported(LiveObjects& o) {
    std::vector<float> vga(32), atten(32);
    for (int i = 0; i < 32; ++i) vga[i] = VgaValue(i), atten[i] = AttenValue(i);
    EXPECT_EQ(o.Vga(), vga);
    EXPECT_EQ(o.Atten(), atten);
    EXPECT_TRUE(o.VgaEnabled());
    EXPECT_EQ(o.Align(false), std::vector<float>(kAlignOff, kAlignOff + 2));
    EXPECT_EQ(o.Align(true), std::vector<float>(kAlignOn, kAlignOn + 2));
    DSPL::VecReal64 f, a, p, e;
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(o.ifNorm.GetPrbsNormData(f, a, p, e));
    EXPECT_EQ(ToStd(f), kPrbs[0]);
    EXPECT_EQ(ToStd(a), kPrbs[1]);
    EXPECT_EQ(ToStd(p), kPrbs[2]);
    EXPECT_EQ(ToStd(e), kPrbs[3]);
  }
  void WriteGolden() {
    auto o = Filled();
    // The header is taken from the manager as it is at this moment, so serial, nomenclature and
    // warm-up state have to be set before the call.
    ASSERT_EQ(MakeCache().WriteCache(o->constants, o->ifNorm, o->hdrNorm, manager, kTemperature), 0);
  }

  // Members are built in the order of declaration, and hw takes the manager and rf, so both must
  // stand before it.
  AlignmentManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};

 private:
  fs::path m_root;
  std::string m_savedRoot;
};

// ---- the image and the round trip

TEST_F(NormalizationCacheTest, WritesTheGoldenImageAndReadsItBackIntoFreshObjects) {
  auto written = Filled();
  NormalizationCache cache = MakeCache();
  EXPECT_TRUE(fs::is_directory(CacheFile().parent_path())) << "the constructor makes the folder";
  EXPECT_EQ(cache.GetPath(), CacheFile().string());
  ASSERT_EQ(cache.WriteCache(written->constants, written->ifNorm, written->hdrNorm, manager, kTemperature), 0);
  // The whole file is compared, so a moved field, a changed gap or an extra byte at the end fails
  // here.
  EXPECT_EQ(FileBytes(), ExpectedImage());
  EXPECT_TRUE(cache.HasHdrRecord());
  EXPECT_FALSE(written->Gain().GetPreampSelect()) << "the write leaves the preamplifier row off";
  EXPECT_FALSE(manager.alignmentNeeded.has_value()) << "a write reports nothing";

  auto back = Fresh();
  ASSERT_EQ(cache.ReadCache(back->constants, back->ifNorm, back->hdrNorm, manager), 0);
  // Checked before ExpectFourRecordsExported, whose Align calls select rows themselves.
  EXPECT_TRUE(back->Gain().GetPreampSelect()) << "a read leaves the preamplifier row on";
  ExpectFourRecordsExported(*back);
  DSPL::VecReal64 f, a, p;
  ASSERT_TRUE(back->hdrNorm.GetHdrNormData(f, a, p));
  EXPECT_EQ(ToStd(f), kHdr[0]);
  EXPECT_EQ(ToStd(a), kHdr[1]);
  EXPECT_EQ(ToStd(p), kHdr[2]);
  EXPECT_EQ(manager.lastAlignmentTime, kAlignmentTime);
  EXPECT_EQ(manager.alignmentTemperature, kTemperature);
  // A read that succeeds also reports its status, 0, to the manager.
  EXPECT_EQ(manager.alignmentNeeded, 0);
}

TEST_F(NormalizationCacheTest, TheFileAndItsFoldersAreTheUsersOwn) {
  WriteGolden();
  EXPECT_EQ(fs::status(CacheFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  for (fs::path folder = CacheFile().parent_path(); folder.filename() != "Quvenne"; folder = folder.parent_path())
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  // The loop stops on reaching "Quvenne" without checking it, so the top folder is checked here.
  EXPECT_EQ(fs::status(CacheFile().parent_path().parent_path().parent_path()).permissions(), fs::perms::owner_all);

  // An existing file with wider rights is narrowed by the next write.
  fs::permissions(CacheFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_all);
  WriteGolden();
  EXPECT_EQ(fs::status(CacheFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A link in the file's place is neither written through nor read.
  const fs::path target = CacheFile().parent_path() / "elsewhere.bin";
  { std::ofstream(target) << "keep"; }
  fs::remove(CacheFile());
  fs::create_symlink(target, CacheFile());
  auto o = Filled();
  // The write refuses the link with 3003, the status a read gives for a missing file, and the four
  // bytes of "keep" behind the link stay as they were.
  EXPECT_EQ(MakeCache().WriteCache(o->constants, o->ifNorm, o->hdrNorm, manager, kTemperature), 3003);
  EXPECT_EQ(fs::file_size(target), 4u);
  EXPECT_EQ(Read(*o), 3003);
}

TEST_F(NormalizationCacheTest, SerialsAndNomenclaturesAreCutAsTheFileHoldsThem) {
  WriteGolden();
  // Agreeing in the first 15 characters is a match.
  manager.serialNumber = "B01A23456789CDEX";
  auto same = Fresh();
  // The file holds "B01A23456789CDE" and the manager's serial differs only in its 16th character,
  // which is not compared.
  EXPECT_EQ(Read(*same), 0);
  ExpectFourRecordsExported(*same);

  // A surrogate pair across the 26th unit is left out whole.
  manager.nomenclature16 = std::u16string(25, u'N') + u"\xD83D\xDE00" + u"tail";
  WriteGolden();
  const Bytes b = FileBytes();
  for (int i = 0; i < 25; ++i) EXPECT_EQ(b[144 + 2 * i], 'N') << i;
  // The 25 letters end at byte 193. The pair's first half would fit the 26th unit at 194, but half
  // a pair is not valid text, so zeros must follow from there up to the temperature at 198.
  for (int i = 144 + 50; i < 198; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(NormalizationCacheTest, AnotherInstrumentsFileIsRefusedAndLogged) {
  WriteGolden();
  // This serial differs in the 14th character, within the 15 that the file holds.
  manager.serialNumber = "B01A23456789CXE";
  GLOGGER().resetLog();
  auto o = Fresh();
  EXPECT_EQ(Read(*o), 3013);
  EXPECT_NE(Log().find("NormalizationCache::ReadHardwareInfoHeader() failed. Device serial number does not match "
                       "cache serial number."),
            std::string::npos);
  ExpectNothingExported(*o);
  // A foreign file is refused before its state counts for anything: neither a needed alignment nor
  // a time reaches the manager.
  EXPECT_FALSE(manager.alignmentNeeded.has_value());
  EXPECT_FALSE(manager.lastAlignmentTime.has_value());
}

// A file of the version without the HDR record: four records restored, and
// the alignment still counts as needed.
TEST_F(NormalizationCacheTest, AVersionWithoutTheHdrRecordRestoresFourRecordsAndAnswers3905) {
  Bytes b = ExpectedImage();
  Set32(b, 4, 0x01000000);
  // The HDR entry of the size table is zero and the file ends where that record would begin, at
  // byte 784.
  Set32(b, 256 + 16, 0);
  b.resize(kRecordStart[4]);
  PutFile(b);
  auto o = Fresh();
  NormalizationCache cache = MakeCache();
  EXPECT_EQ(cache.ReadCache(o->constants, o->ifNorm, o->hdrNorm, manager), 3905);
  EXPECT_FALSE(cache.HasHdrRecord());
  ExpectFourRecordsExported(*o);
  EXPECT_FALSE(o->hdrNorm.IsValid());
  // The time and temperature are not handed over, as the restored set is incomplete.
  EXPECT_FALSE(manager.lastAlignmentTime.has_value());
  EXPECT_EQ(manager.alignmentNeeded, 3905);
}

TEST_F(NormalizationCacheTest, AFileWrittenWithoutAValidPrbsTableHoldsAnEmptyPrbsRecord) {
  auto o = Filled();
  o->constants.GetPRBSNormCalibConstant().SetEnable(false);
  ASSERT_EQ(MakeCache().WriteCache(o->constants, o->ifNorm, o->hdrNorm, manager, kTemperature), 0);
  const Bytes b = FileBytes();
  // With no lines the PRBS record shrinks from 100 bytes to its 4-byte count, so the file has 836
  // - 96 = 740 bytes. Its start does not move, since only the records behind it shift.
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kFileSize - 32 * kPrbsLines));
  EXPECT_EQ(Get32(b, 256 + 12), 4);
  EXPECT_EQ(Get32(b, kRecordStart[3]), 0);

  GLOGGER().resetLog();
  auto back = Fresh();
  // Fresh enables the PRBS table again, so the read gets past the 3903 check and fails on the
  // empty record itself.
  EXPECT_EQ(Read(*back), 3904);
  EXPECT_NE(Log().find("PrbsNormCacheData::ExporttData() failed. Num PRBS norm configs must be greater than 0."),
            std::string::npos);
  // Records are exported one after another and are not taken back on a failure, so the objects can
  // end up partly restored; the status is what tells the caller.
  EXPECT_EQ(back->Align(true), std::vector<float>(kAlignOn, kAlignOn + 2)) << "records before it are restored";
  EXPECT_FALSE(back->ifNorm.HasNormData());
  EXPECT_FALSE(back->hdrNorm.IsValid()) << "records after it are not";
  EXPECT_EQ(manager.alignmentNeeded, 3904);
}

TEST_F(NormalizationCacheTest, GainFrequenciesOffInTheLastBitAreRefused) {
  Bytes b = ExpectedImage();
  // The second frequency lies 12 bytes into the record, after the count and the first double. It
  // is moved to the next larger double, which shows that the comparison has no tolerance.
  SetF64(b, kRecordStart[2] + 12, std::nextafter(112e6, 200e6));
  PutFile(b);
  GLOGGER().resetLog();
  auto o = Fresh();
  EXPECT_EQ(Read(*o), 3904);
  EXPECT_NE(Log().find("GainNormCacheData::ExportData() failed. RFPathGainNormCalibConstant norm frequencies don't "
                       "match."),
            std::string::npos);
  EXPECT_EQ(o->Align(false), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(manager.alignmentNeeded, 3904);
}

TEST_F(NormalizationCacheTest, AGainRecordOfAnotherCountIsRefused) {
  Bytes b = ExpectedImage();
  // One entry would fit into the 36 bytes, so the layout check passes and the record's own rule
  // refuses it with 3904. A count of 3 would not fit and gives 3013 in the damaged-file test.
  Set32(b, kRecordStart[2], 1);
  PutFile(b);
  GLOGGER().resetLog();
  auto o = Fresh();
  EXPECT_EQ(Read(*o), 3904);
  EXPECT_NE(Log().find("GainNormCacheData::ReadData() failed. numGainNorm must equal 2"), std::string::npos);
  // The count fails while the records are being read, before the first is exported, so even the
  // VGA table in front of it stays untouched.
  ExpectNothingExported(*o);
  EXPECT_EQ(manager.alignmentNeeded, 3904);
}

// The size table says where each record starts: a writer that padded the
// VGA record by 12 bytes is still read record by record.
TEST_F(NormalizationCacheTest, TheSizeTableDecidesWhereEachRecordIsRead) {
  Bytes b = ExpectedImage();
  // The filler shifts all later records by 12 bytes. A reader that worked out the next start from
  // the count of 32 would land in it and take 0xEEEEEEEE for a count.
  b.insert(b.begin() + kRecordStart[1], 12, 0xEE);
  Set32(b, 256, kVgaSize + 12);
  PutFile(b);
  auto o = Fresh();
  EXPECT_EQ(Read(*o), 0);
  ExpectFourRecordsExported(*o);
  EXPECT_TRUE(o->hdrNorm.IsValid());
}

// ---- the status table of the read

TEST_F(NormalizationCacheTest, ReadStatusRules) {
  struct Case {
    const char* name;
    bool fileThere;
    bool prbsValid;
    bool warm;
    bool elapsed;
    bool drift;
    ReturnStatus driftStatus;
    // The status the read must answer; where records were exported, the manager must also have
    // been told the same value.
    ReturnStatus want;
    bool exported;
    bool timeHandedOver;
  };
  const Case cases[] = {
      {"PRBS table not valid: the file is not opened", true, false, true, false, false, 0, 3903, false, false},
      {"no file", false, true, true, false, false, 0, 3003, false, false},
      {"alignment made before warm-up", true, true, false, false, false, 0, 3905, true, false},
      {"alignment interval elapsed", true, true, true, true, false, 0, 3905, true, true},
      {"temperature drift exceeded", true, true, true, false, true, 0, 3905, true, true},
      {"the drift query's own status", true, true, true, false, false, 9901, 9901, true, true},
      {"a current alignment", true, true, true, false, false, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file, which would otherwise stand in for "no file"; the cache
    // constructor makes the folder again.
    fs::remove_all(CacheFile().parent_path());
    if (c.fileThere) {
      manager.warmupDone = c.warm;
      WriteGolden();
    }
    // The state at the time of the write is in the file now. Setting the live answer back to true
    // shows that the read goes by the stored state, not by the present one.
    manager.warmupDone = true;
    manager.intervalElapsed = c.elapsed;
    manager.driftExceeded = c.drift;
    manager.driftStatus = c.driftStatus;
    manager.lastAlignmentTime.reset();
    manager.alignmentTemperature.reset();
    manager.alignmentNeeded.reset();
    auto o = Fresh();
    // Set after Fresh, whose constructor enables the table.
    o->constants.GetPRBSNormCalibConstant().SetEnable(c.prbsValid);
    EXPECT_EQ(Read(*o), c.want);
    if (c.exported) {
      ExpectFourRecordsExported(*o);
      EXPECT_TRUE(o->hdrNorm.IsValid());
      // A status other than 0 does not mean that nothing was restored: 3905 and the drift query's
      // 9901 come with all the records in place.
      EXPECT_EQ(manager.alignmentNeeded, c.want);
    } else {
      ExpectNothingExported(*o);
      EXPECT_FALSE(manager.alignmentNeeded.has_value());
    }
    // Apart from the export, since a file written before warm-up restores its records but hands
    // over neither time nor temperature.
    EXPECT_EQ(manager.lastAlignmentTime.has_value(), c.timeHandedOver);
    EXPECT_EQ(manager.alignmentTemperature.has_value(), c.timeHandedOver);
  }
}

// ---- the write's failures

TEST_F(NormalizationCacheTest, AFailingImportLeavesTheFileAlone) {
  WriteGolden();
  const Bytes before = FileBytes();
  auto o = Filled();
  HDRNormCorrection empty;
  GLOGGER().resetLog();
  EXPECT_EQ(MakeCache().WriteCache(o->constants, o->ifNorm, empty, manager, 20.0), 3904);
  EXPECT_NE(Log().find("HDRPRBSNormCacheData::ImportData() failed. Unable to get data from HDRNormCorrection."),
            std::string::npos);
  // The records are gathered from the live objects before the file is touched, so a failing source
  // costs nothing of the earlier cache.
  EXPECT_EQ(FileBytes(), before);

  IFNormCorrection notNormalised;
  GLOGGER().resetLog();
  EXPECT_EQ(MakeCache().WriteCache(o->constants, notNormalised, o->hdrNorm, manager, 20.0), 3904);
  EXPECT_NE(Log().find("PrbsNormCacheData::ImportData() failed. Unable to get data from IFNormCorrection."),
            std::string::npos);
  EXPECT_EQ(FileBytes(), before);

  // A PRBS record of 524,288 lines (16 MiB + 4 bytes) makes a file no reader takes.
  const DSPL::VecReal64 huge(524288);
  IFNormCorrection oversized;
  // 524,288 lines of 32 bytes are exactly 16 MiB, and the count adds the 4 bytes that go beyond.
  // The write has to refuse it, as it would otherwise replace a good file with one that cannot be
  // read back.
  oversized.SetPrbsNormData(huge, huge, huge, huge);
  EXPECT_EQ(MakeCache().WriteCache(o->constants, oversized, o->hdrNorm, manager, 20.0), 3904);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(NormalizationCacheTest, AFailingWriteRemovesTheFile) {
  WriteGolden();
  ASSERT_TRUE(fs::exists(CacheFile()));
  // The file may grow to 400 bytes only: the header goes in, the records do
  // not (a full disk, as the write sees it).
  std::signal(SIGXFSZ, SIG_IGN);
  // Passing the limit raises SIGXFSZ, which ends the process by default; with the signal ignored
  // the write call fails with an error instead, and that is the path under test.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // 400 bytes leave 16 beyond the 384-byte header. Only the soft limit is lowered, so the process
  // may raise it again without special rights.
  small.rlim_cur = 400;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto o = Filled();
  const ReturnStatus rc = MakeCache().WriteCache(o->constants, o->ifNorm, o->hdrNorm, manager, kTemperature);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  // 3004 stands for a write that failed on the way, where 3003 was the answer for a file that
  // could not be opened. Part of a file is worth nothing to a reader, so it is removed.
  EXPECT_EQ(rc, 3004);
  EXPECT_FALSE(fs::exists(CacheFile()));
}

TEST_F(NormalizationCacheTest, AMissingFolderIsMadeAgainByTheWrite) {
  NormalizationCache cache = MakeCache();
  // Removed after the constructor has made it, so the write itself has to make the folder.
  fs::remove_all(CacheFile().parent_path());
  auto o = Filled();
  EXPECT_EQ(cache.WriteCache(o->constants, o->ifNorm, o->hdrNorm, manager, kTemperature), 0);
  EXPECT_EQ(FileBytes(), ExpectedImage());
}

// ---- damaged and hostile files

TEST_F(NormalizationCacheTest, DamagedAndHostileFilesAreRefusedBeforeAnythingIsRead) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  const Bytes golden = ExpectedImage();
  // The cuts fall at an empty file, within the version, the serial and the temperature, after the
  // first size entry, and right behind the header with no record at all.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{6}, std::size_t{140}, std::size_t{200},
                                std::size_t{260}, std::size_t{384}}) {
    cases.push_back({"cut at " + std::to_string(cut), Bytes(golden.begin(), golden.begin() + cut)});
  }
  for (int r = 1; r < 5; ++r) {
    cases.push_back({"cut after record " + std::to_string(r),
                     Bytes(golden.begin(), golden.begin() + kRecordStart[r])});
    // Two bytes more leave half of the next record's 4-byte count.
    cases.push_back({"cut within record " + std::to_string(r),
                     Bytes(golden.begin(), golden.begin() + kRecordStart[r] + 2)});
  }
  cases.push_back({"cut within the last record", Bytes(golden.begin(), golden.end() - 1)});
  // Each patch starts from a new copy of the golden image, so a case holds just one damaged field.
  const auto patched = [&](const std::string& name, std::size_t at, std::int32_t value) {
    Bytes b = golden;
    Set32(b, at, static_cast<std::uint32_t>(value));
    cases.push_back({name, b});
  };
  patched("negative VGA count", kRecordStart[0], -1);
  patched("negative PRBS count", kRecordStart[3], -7);
  // 33 floats and the count need 136 bytes, but the size entry grants 132.
  patched("VGA count beyond its size", kRecordStart[0], 33);
  patched("PRBS count beyond its size", kRecordStart[3], kPrbsLines + 1);
  patched("HDR count of 2^31 - 1", kRecordStart[4], 0x7FFFFFFF);
  // A gain entry takes 16 bytes, a double and two floats, so three need 4 + 48 = 52 of the 36
  // bytes there are.
  patched("gain count beyond its size", kRecordStart[2], 3);
  // The last record would end at byte 837 of a file of 836.
  patched("size entry past the end", 256 + 16, kHdrSize + 1);
  patched("size entry of 2^31 - 1", 256 + 4, 0x7FFFFFFF);
  patched("negative size entry", 256 + 8, -kGainSize);
  // Two bytes cannot even hold the count, so the size has to be checked before the count is read.
  patched("size entry too small for its count", 256, 2);
  {
    // Entries whose sum wraps a 32-bit total back inside the file.
    Bytes b = golden;
    Set32(b, 256, 0x7FFFFFFF);
    Set32(b, 256 + 4, 0x7FFFFFFF);
    // The three entries add up to 2^32 + 396, which 32 bits hold as 396. Behind the header that is
    // byte 780, still inside the 836-byte file, so the sum has to be kept in a wider type or each
    // entry checked by itself.
    Set32(b, 256 + 8, 2 + 3 * kVgaSize);
    cases.push_back({"size entries wrapping around", b});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(c.bytes);
    manager.alignmentNeeded.reset();
    manager.lastAlignmentTime.reset();
    auto o = Fresh();
    // All damage to the layout gives 3013, as a foreign serial does. Unlike the 3904 cases nothing
    // is reported to the manager, so its alignment state stays as it was.
    EXPECT_EQ(Read(*o), 3013);
    ExpectNothingExported(*o);
    EXPECT_FALSE(manager.alignmentNeeded.has_value());
    EXPECT_FALSE(manager.lastAlignmentTime.has_value());
  }
}

}  // namespace
}  // namespace VYX_API::test
