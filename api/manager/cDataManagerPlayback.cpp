// The device manager's side of playback: opening a raw-frame recording (its
// header block puts the manager into the state in which the recording was
// made), the replay-complete flag and the client's playback callbacks, and
// the recorded settings the run preparation takes while a recording is open.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "api/consumers/ReplayVersionInfo.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/manager/RefTime.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/PlaybackCorrectionTable.h"
#include "hostutil/StringConversion.h"

namespace VYX_API {

namespace {

// The IF centre of an IF correction's table.
constexpr double kCorrectionIFHz = 28e6;
constexpr std::uint64_t kDefaultTicksPerSecond = 112000000u;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

// A floating-point item of the recording's header into value; false, and
// value as it was, when the item is absent or holds no finite number (such an
// item counts as absent: it would reach the manager's settings and be read
// back by the client).
bool FiniteItem(VersionedHeaderFile& h, const char* cluster, const char* item, double& value) {
  double read = 0.0;
  if (!h.GetDoubleItem(cluster, item, read) || !std::isfinite(read)) return false;
  value = read;
  return true;
}

// value as a field of a broken-down C time; false when it does not fit.
bool TmField(std::int64_t value, int& field) {
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  field = static_cast<int>(value);
  return true;
}

// Seconds since 1970 of a wall time read as local calendar time.  false when
// the C library's conversion cannot represent it (a year or month beyond the
// broken-down time's fields, or mktime's -1): the recording then counts as
// one without a wall time.  The offsets are taken in 64 bits, so that no
// year of the file overflows.
bool LocalSeconds(const WallTime& wall, std::int64_t& seconds) {
  std::tm tm{};
  if (!TmField(std::int64_t{wall.year} - 1900, tm.tm_year) || !TmField(std::int64_t{wall.month} - 1, tm.tm_mon)) {
    return false;
  }
  tm.tm_mday = wall.day;
  tm.tm_hour = wall.hour;
  tm.tm_min = wall.minute;
  tm.tm_sec = wall.second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  seconds = static_cast<std::int64_t>(t);
  return true;
}

void FillTable(DSPL::VecReal32& out, const ChannelCorrectionTable& table, std::uint32_t points) {
  out.Resize(static_cast<int>(points));
  for (std::uint32_t i = 0; i < points; ++i) out[static_cast<int>(i)] = table.values[i];
}

}  // namespace

ReturnStatus cDataManager::OpenPlaybackFile() {
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::OpenPlaybackFile");
  Stop();
  std::string path;
  try {
    path = wstring2string(m_streamParams.fileName);
  } catch (const std::exception&) {
    path.clear();
  }
  std::unique_ptr<std::FILE, FileCloser> file(path.empty() ? nullptr : std::fopen(path.c_str(), "rbe"));
  m_replayComplete.store(false);
  if (!file) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::OpenPlaybackFile - cannot open %s", path.c_str());
    return kPlaybackOpenFailed;
  }
  try {
    auto header = std::make_shared<VYXVersionedHeaderFile>(this);
    m_playbackHeader = header;
    header->Read(file.get());
    const ReturnStatus status = ApplyRecordingHeader(header);
    if (status != noError) m_playbackHeader.reset();
    return status;
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::OpenPlaybackFile - the header of %s cannot be applied: %s",
                path.c_str(), e.what());
  } catch (...) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::OpenPlaybackFile - the header of %s cannot be applied",
                path.c_str());
  }
  m_playbackHeader.reset();
  return errorFailed;
}

ReturnStatus cDataManager::ApplyRecordingHeader(std::shared_ptr<VersionedHeaderFile> header) {
  if (!header) return errorParameter;
  m_playbackHeader = header;
  VersionedHeaderFile& h = *header;
  std::string id;
  if (!h.GetStringItem("FileID", "File_ID", id) || id != kRecordingFileId) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::OpenPlaybackFile - not a recording (File_ID \"%s\")", id.c_str());
    return kPlaybackBadHeader;
  }

  // The items in their order; an absent item keeps its default.
  double refLevel = m_cachedRefLevel.value;
  FiniteItem(h, "InstrumentSetup", "Reference_Level", refLevel);
  double rfCenter = 0.0;
  FiniteItem(h, "InstrumentSetup", "RF_Center_Frequency", rfCenter);
  std::uint32_t correctionType = 0;
  h.GetUIntItem("Channel_Correction", "Channel_Correction_Type", correctionType);
  std::uint32_t points = 0;
  h.GetUIntItem("Channel_Correction", "Number_Table_Entries", points);
  if (points > kMaxCorrectionPoints) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::OpenPlaybackFile - %u correction points recorded, %u used", points,
                kMaxCorrectionPoints);
    points = kMaxCorrectionPoints;
  }
  ChannelCorrectionTable frequencies, amplitudes, phases;
  h.GetCorrectionTable("Frequency_Table", frequencies);
  h.GetCorrectionTable("Amplitude_Table", amplitudes);
  h.GetCorrectionTable("Phase_Table", phases);
  FiniteItem(h, "DataFormat", "Center_IF_Frequency", m_recordingIF);
  double bandwidth = 40e6;
  FiniteItem(h, "DataFormat", "Bandwidth", bandwidth);
  double sampleRate = kTicksPerSecond;
  FiniteItem(h, "DataFormat", "Sample_Rate", sampleRate);
  WallTime wall;
  const bool haveWall = h.GetWallTimeItem("Wall_Time", wall);
  std::uint64_t sampleCount = 0;
  h.GetUInt64Item("Sample_Count", sampleCount);
  std::uint64_t ticksPerSecond = kDefaultTicksPerSecond;
  h.GetUInt64Item("Ticks_Per_Second", ticksPerSecond);
  std::uint32_t recordedSource = RefTime::SOURCE_SYSTEM;
  h.GetUIntItem("DataFormat", "RefTime_Source", recordedSource);

  // The reference time: the recorded wall time as local time; without one (or
  // with one the conversion cannot represent), now (UTC).
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  const bool wallKnown = haveWall && LocalSeconds(wall, seconds);
  if (haveWall && !wallKnown) {
    VYX_USB_LOG(LOG_ERROR,
                "ERROR: cDataManager::OpenPlaybackFile - the recorded wall time %d-%d-%d %d:%d:%d cannot be "
                "represented; the current time is taken",
                wall.year, wall.month, wall.day, wall.hour, wall.minute, wall.second);
  }
  if (wallKnown) {
    nanoseconds = static_cast<std::uint64_t>(wall.nanoseconds > 0 ? wall.nanoseconds : 0) % RefTime::kNsPerSecond;
  } else {
    seconds = m_refTime->SystemSeconds();
  }
  const std::int32_t source = recordedSource == static_cast<std::uint32_t>(RefTime::SOURCE_GNSS) ||
                                      recordedSource == static_cast<std::uint32_t>(RefTime::SOURCE_USER)
                                  ? static_cast<std::int32_t>(recordedSource)
                                  : RefTime::SOURCE_SYSTEM;
  m_refTime->Set(seconds, nanoseconds, sampleCount, source);
  m_refTime->SetRate(ticksPerSecond != 0 ? ticksPerSecond : kDefaultTicksPerSecond);

  if (PlaybackCorrectionTable* table = m_calibration ? m_calibration->GetPlaybackCorrectionTable() : nullptr) {
    table->rfCorrection = correctionType == 0;
    table->ifOffsetHz = table->rfCorrection ? 0.0 : m_recordingIF - kCorrectionIFHz;
    table->frequencyHz = rfCenter - table->ifOffsetHz;
    table->halfSampleRateHz = sampleRate * 0.5;
    table->bandwidthHz = bandwidth;
    FillTable(table->frequencyTable, frequencies, points);
    FillTable(table->amplitudeTable, amplitudes, points);
    FillTable(table->phaseTable, phases, points);
  }

  // Errors of the tune and the level are not the opening's.  The tune reaches
  // the hardware even when the recording's centre is the one the set-up left
  // (the preset's): the hardware takes the recorded IF only with a tune.
  m_cachedCenterFreq.SetChanged();
  SetCenterFreq(rfCenter, false, m_recordingIF);
  SetReferenceLevel(refLevel);
  // The recorded gain scaling from now on, not only from the first run on:
  // an IQ stream started before it takes the manager's scaling.
  if (_usb) TakeGainScaling();
  m_versionInfo = std::make_shared<ReplayVersionInfo>(header, this);
  return noError;
}

void cDataManager::PlaybackPosition(std::int32_t percent) {
  if (PlaybackPositionCallback callback = m_positionCallback.load()) callback(percent);
}

void cDataManager::PlaybackCompleted() {
  m_replayComplete.store(true);
  if (PlaybackCompletedCallback callback = m_completedCallback.load()) callback();
}

void cDataManager::TakeRecordingSettings() {
  if (!m_playbackHeader) return;
  double value = 0.0;
  if (FiniteItem(*m_playbackHeader, "InstrumentSetup", "Reference_Level", value)) {
    m_cachedRefLevel.value = value;
    m_cachedRefLevel.SetChanged();
  }
  if (FiniteItem(*m_playbackHeader, "InstrumentSetup", "RF_Center_Frequency", value)) {
    m_cachedCenterFreq.value = value;
    m_cachedCenterFreq.SetChanged();
  }
}

double cDataManager::RecordingSampleScaling() {
  double factor = 0.0;
  if (m_playbackHeader && FiniteItem(*m_playbackHeader, "SignalPath", "Sample_Gain_Scaling_Factor", factor)) {
    return factor * 32767.0;
  }
  return 1.0;
}

}  // namespace VYX_API
