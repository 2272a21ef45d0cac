// The opening of a recording for playback through the C interface
// (PLAYBACK_OpenDiskFile): the device manager reads the header block, takes
// the recorded settings, correction table and reference time, answers the
// version queries from the recording, and a short run plays its frames.
// The playback target drives the frame source alone; this one covers what
// the opening does with the header, and the file forms a client may hand it:
// a ".k7f" (header block, then frames), the split pair of a ".k7h" header
// and its ".k7a" samples (either one opened), or frames without a header.
//
// Input: flags (bits 0-1 the form, bit 2 loop, bit 3 real time, bit 4 a
// run), start and stop percent, the skip (units of 0.1 ms), the header block
// (u16 length, bytes), the rest the data.
//
// What must hold: the opening answers 0, 1205 (no recording), 1206 (no file)
// or 3004 (the header could not be applied), and 1209 only for a range it
// must refuse; after it opened, the version texts end inside their fields,
// the serial number is the recording's (when it is plain text), and the
// reference point is the recording's sample count and tick rate (the
// defaults where the header has none); a run ends when asked.
//
// Skipped, being mended apart: a wall time whose year or month overflows the
// calendar conversion.  Every input ends with the manager disconnected, so
// no playback run outlives it.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/exports/VYX_API.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/manager/RefTime.h"
#include "api/manager/cDataManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The default factory whose managers' reference time never sleeps: a sleep
// moves the calendar on instead (the opening waits for a whole second).
class SkippingClockFactory : public VYX_API::DeviceLayerFactory {
 public:
  VYX_API::RefTimeClock ReferenceClock() override {
    VYX_API::RefTimeClock c = VYX_API::RefTimeClock::System();
    auto skipped = m_skippedNs;
    const auto system = c.systemTime;
    c.systemTime = [system, skipped](std::int64_t* seconds, std::uint32_t* nanoseconds) {
      std::int64_t s = 0;
      std::uint32_t ns = 0;
      system(&s, &ns);
      const std::uint64_t total = ns + skipped->load();
      *seconds = s + static_cast<std::int64_t>(total / 1000000000u);
      *nanoseconds = static_cast<std::uint32_t>(total % 1000000000u);
    };
    c.sleepNs = [skipped](std::uint64_t ns) { skipped->fetch_add(ns); };
    return c;
  }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> m_skippedNs = std::make_shared<std::atomic<std::uint64_t>>(0);
};

constexpr std::size_t kHeaderBytes = 16384;

enum Form : std::uint8_t { kSingleFile, kSplitHeader, kSplitSamples, kNoHeader };

struct Recorded {
  bool read = false;
  bool haveSerial = false;
  std::string serial;
  bool haveWall = false;
  VYX_API::WallTime wall;
  std::uint64_t sampleCount = 0;
  std::uint64_t ticksPerSecond = 112000000u;
};

// The header as the project's own reader sees it.
Recorded ReadBack(const std::string& path) {
  Recorded r;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return r;
  try {
    VYX_API::VYXVersionedHeaderFile header(nullptr);
    header.Read(f);
    r.read = true;
    r.haveSerial = header.GetStringItem("VersionInfo", "Device_SN", r.serial);
    r.haveWall = header.GetWallTimeItem("Wall_Time", r.wall);
    header.GetUInt64Item("Sample_Count", r.sampleCount);
    std::uint64_t ticks = 0;
    if (header.GetUInt64Item("Ticks_Per_Second", ticks) && ticks != 0) r.ticksPerSecond = ticks;
  } catch (...) {
    r.read = false;
  }
  std::fclose(f);
  return r;
}

bool PlainText(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

void CheckVersions(const Recorded& recorded) {
  using Getter = ReturnStatus (*)(char*);
  for (Getter get : {DEVICE_GetFWVersion, DEVICE_GetFPGAVersion, DEVICE_GetHWVersion, DEVICE_GetNomenclature,
                     DEVICE_GetAPIVersion}) {
    std::unique_ptr<char[]> text(new char[DEVINFO_MAX_STRLEN]);
    std::memset(text.get(), 0x7f, DEVINFO_MAX_STRLEN);
    if (get(text.get()) == 0) FUZZ_CHECK(std::memchr(text.get(), 0, DEVINFO_MAX_STRLEN) != nullptr);
  }
  std::unique_ptr<char[]> serial(new char[DEVINFO_MAX_STRLEN]);
  if (DEVICE_GetSerialNumber(serial.get()) == 0) {
    FUZZ_CHECK(std::memchr(serial.get(), 0, DEVINFO_MAX_STRLEN) != nullptr);
    if (recorded.haveSerial && PlainText(recorded.serial))
      FUZZ_CHECK(std::string(serial.get()) == recorded.serial.substr(0, DEVINFO_MAX_STRLEN - 1));
  }
  std::unique_ptr<wchar_t[]> wide(new wchar_t[DEVINFO_MAX_STRLEN]);
  if (DEVICE_GetNomenclatureW(wide.get()) == 0)
    FUZZ_CHECK(std::wmemchr(wide.get(), L'\0', DEVINFO_MAX_STRLEN) != nullptr);
  std::unique_ptr<DeviceInfo> info(new DeviceInfo);
  if (DEVICE_GetInfo(info.get()) == 0) {
    for (const char* field : {info->nomenclature, info->serialNum, info->apiVersion, info->fwVersion,
                              info->fpgaVersion, info->hwVersion})
      FUZZ_CHECK(std::memchr(field, 0, DEVINFO_MAX_STRLEN) != nullptr);
  }
}

void CheckReferencePoint(const Recorded& recorded) {
  std::int64_t seconds = 0;
  std::uint64_t ns = 0, stamp = 0, rate = 0;
  if (REFTIME_GetReferenceTime(&seconds, &ns, &stamp) == 0) {
    FUZZ_CHECK(ns < 1000000000u);
    FUZZ_CHECK(stamp == recorded.sampleCount);
  }
  if (REFTIME_GetTimestampRate(&rate) == 0) FUZZ_CHECK(rate == recorded.ticksPerSecond);
}

void ShortRun() {
  if (DEVICE_Run() != 0) return;
  int length = 0;
  IQBLK_GetIQRecordLength(&length);
  std::vector<Cplx32> block(static_cast<std::size_t>(length > 0 && length < (1 << 20) ? length : 1));
  for (int k = 0; k < 4; ++k) {
    bool ready = false;
    if (IQBLK_WaitForIQDataReady(10, &ready) != 0) break;
    if (ready) {
      int got = 0;
      if (IQBLK_GetIQDataCplx(block.data(), &got, static_cast<int>(block.size())) == 0)
        FUZZ_CHECK(got >= 0 && got <= static_cast<int>(block.size()));
    }
    bool complete = false;
    PLAYBACK_GetReplayComplete(&complete);
    if (complete) break;
  }
  DEVICE_Stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    VYX_API::cDataManager::SetFactory(std::make_shared<SkippingClockFactory>());
    // The shortest IQ block memory: each opening makes a manager, and each
    // manager clears its block ring.
    IQBLK_SetIQRecordMaximumTimeLength(1.0);
    return true;
  }();
  (void)installed;
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t flags = in.U8();
  const int start = in.U8(), stop = in.U8();
  const double skip = in.U8() * 1e-4;
  const std::vector<std::uint8_t> header = in.Block();
  const std::vector<std::uint8_t> rest = in.Rest();

  std::string opened;
  switch (static_cast<Form>(flags & 3)) {
    case kSingleFile: {
      std::vector<std::uint8_t> file = header;
      file.insert(file.end(), rest.begin(), rest.end());
      opened = vyx::fuzz::WriteScratchFile("rec.k7f", file);
      break;
    }
    case kSplitHeader:
    case kSplitSamples: {
      const std::string h = vyx::fuzz::WriteScratchFile("rec.k7h", header);
      const std::string a = vyx::fuzz::WriteScratchFile("rec.k7a", rest);
      opened = (flags & 3) == kSplitHeader ? h : a;
      break;
    }
    case kNoHeader:
      opened = vyx::fuzz::WriteScratchFile("frames.k7f", rest);
      break;
  }
  const Recorded recorded = ReadBack(opened);
  if (recorded.haveWall && (recorded.wall.year < INT_MIN + 1900 || recorded.wall.month < INT_MIN + 1)) return 0;

  const std::wstring name(opened.begin(), opened.end());
  const ReturnStatus status =
      PLAYBACK_OpenDiskFile(name.c_str(), start % 102, stop % 102, skip, (flags & 4) != 0, (flags & 8) != 0);
  const bool badRange = start % 102 > 99 || start % 102 >= stop % 102 || stop % 102 > 100;
  FUZZ_CHECK((status == 1209) == badRange);
  FUZZ_CHECK(status == 0 || status == 1205 || status == 1206 || status == 1209 || status == 3004);
  if (status == 0) {
    FUZZ_CHECK(recorded.read);
    CheckVersions(recorded);
    CheckReferencePoint(recorded);
    double cf = 0.0, level = 0.0;
    CONFIG_GetCenterFreq(&cf);
    CONFIG_GetReferenceLevel(&level);
    if ((flags & 0x10) != 0) ShortRun();
  }
  DEVICE_Disconnect();
  return 0;
}
