/*
 * Lays out the recording header and fills it from a connected instrument. The constructor builds
 * clusters and items with their versions and defaults; FillFromInstrument then overwrites values
 * step by step, asking the manager both through DataManagerBase and through the
 * RecordingHeaderSource interface, and stops at the first failing checkpoint. Channel correction
 * comes last, and missing equalisation data does not fail the fill. For reading, ReadFileVersion
 * finds the format version first, because it decides which clusters and items the base class takes
 * as present.
 */
#include "api/consumers/VYXVersionedHeaderFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "api/consumers/RecordingHeaderSource.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/cHW.h"
#include "api/usb/UsbLog.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

namespace {

constexpr VersionTriple v100{1, 0, 0};
constexpr VersionTriple v110{1, 1, 0};
constexpr VersionTriple v120{1, 2, 0};

WallTime BrokenDown(std::time_t seconds, bool local, std::int32_t nanoseconds = 0) {
  std::tm parts{};
  if (local) {
    localtime_r(&seconds, &parts);
  } else {
    gmtime_r(&seconds, &parts);
  }
  return WallTimeOf(parts, nanoseconds);
}

WallTime UtcNow() { return BrokenDown(std::time(nullptr), false); }

// The text cut to an item's length (a longer one would make the block
// unwritable); a cut is logged.
std::string Fitted(std::string text, std::size_t length, const char* item) {
  if (text.size() > length) {
    VYX_USB_LOG(LOG_ERROR, "-VYXVersionedHeaderFile::FillFromInstrument: %s of %zu characters cut to %zu",
                             item, text.size(), length);
    text.resize(length);
  }
  return text;
}

// The triple of "V<major>.<minor>" from a version query; the text stays
// empty when the query fails, and its parse then throws.
template <typename Query>
VersionTriple FirmwareTriple(Query query) {
  // A failed query leaves the text empty, which FromText rejects by throwing; a reported version
  // 0.0 ends the same way, since its triple is 0.0.0. For 1.5 the text is "V1.5", and the missing
  // third number makes the build 1 | 5 << 8 = 1281.
  std::uint8_t major = 0, minor = 0;
  char text[16] = "";
  if (query(&major, &minor) == noError) std::snprintf(text, sizeof text, "V%d.%d", major, minor);
  return VersionTriple::FromText(text);
}

// T must be the exact type that the base class's setters and getters ask for, since their lookup
// casts to VersionedItem<T> and a mismatch makes the access return false. The length is the item's
// size in the block, in bytes.
template <typename T>
void AddItem(ItemCluster* cluster, const char* name, std::int32_t length, T value = T{}, VersionTriple version = v100) {
  cluster->Add(std::make_unique<VersionedItem<T>>(name, version, length, value));
}

}  // namespace

VYXVersionedHeaderFile::VYXVersionedHeaderFile(DataManagerBase* manager) : m_manager(manager) {
  // Taken once so that the three time items start out with the same moment.
  const WallTime now = UtcNow();

  // The order and lengths here are the file layout, so changing a cluster's length moves the
  // clusters after it. The six add up to 512 + 512 + 3 * 1024 + 8192 = 12288 bytes.
  ItemCluster* c = AddCluster("FileID", 512);
  AddItem<std::string>(c, "File_ID", 512);

  c = AddCluster("VersionInfo", 512);
  AddItem<std::uint32_t>(c, "Endian_check", 4, 0x12345678u);
  // Lands at byte 516, after the 512 bytes of FileID and the 4 of Endian_check, where
  // ReadFileVersion looks for it.
  AddItem<VersionTriple>(c, "File_Format", 4, kCurrentVersion);
  AddItem<VersionTriple>(c, "API_SW_Version", 4, v100);
  AddItem<VersionTriple>(c, "FX3_SW_Version", 4, v100);
  AddItem<VersionTriple>(c, "FPGA_FW_Version", 4, v100);
  AddItem<std::string>(c, "Device_SN", 64);
  AddItem<std::string>(c, "Device_Nomenclature", 32, "VYXO01", v110);

  c = AddCluster("InstrumentSetup", 1024);
  AddItem<double>(c, "Reference_Level", 8);
  AddItem<double>(c, "RF_Center_Frequency", 8);
  AddItem<double>(c, "Device_Temperature", 8);
  AddItem<bool>(c, "Alignment_State", 4);
  AddItem<std::uint32_t>(c, "Freq_Ref_State", 4);
  AddItem<std::uint32_t>(c, "Trigger_Mode", 4);
  AddItem<std::uint32_t>(c, "Trigger_Source", 4);
  AddItem<std::uint32_t>(c, "Trigger_Transition", 4);
  AddItem<double>(c, "Trigger_Level", 8);

  c = AddCluster("DataFormat", 1024);
  AddItem<std::uint32_t>(c, "File_Data_Type", 4, 161u);
  AddItem<FileDataDescriptor>(c, "File_Data_Descriptor", 24, FileDataDescriptor::WholeFrames());
  AddItem<double>(c, "Center_IF_Frequency", 8);
  AddItem<double>(c, "Sample_Rate", 8, 112e6);
  AddItem<double>(c, "Bandwidth", 8, 40e6);
  AddItem<bool>(c, "File_Data_Corrected", 4);
  AddItem<std::uint32_t>(c, "Time_Type", 4);
  AddItem<WallTime>(c, "Wall_Time", 28, now);
  AddItem<std::uint64_t>(c, "Sample_Count", 8);
  AddItem<std::uint64_t>(c, "Ticks_Per_Second", 8);
  AddItem<WallTime>(c, "UTC_Time", 28, now, v110);
  AddItem<std::uint32_t>(c, "RefTime_Source", 4, 0u, v120);
  AddItem<std::uint64_t>(c, "Start_Timestamp", 8, 0u, v120);
  AddItem<WallTime>(c, "Start_WallTime", 28, now, v120);

  c = AddCluster("SignalPath", 1024);
  AddItem<double>(c, "Sample_Gain_Scaling_Factor", 8);
  AddItem<double>(c, "Signal_Path_Delay", 8);

  c = AddCluster("Channel_Correction", 8192);
  // This default stays until a fill finds correction enabled, as FillChannelCorrection otherwise
  // returns before setting the type.
  AddItem<std::uint32_t>(c, "Channel_Correction_Type", 256, 3u);
  AddItem<std::uint32_t>(c, "Number_Table_Entries", 4);
  AddItem<ChannelCorrectionTable>(c, "Frequency_Table", 2004);
  AddItem<ChannelCorrectionTable>(c, "Amplitude_Table", 2004);
  AddItem<ChannelCorrectionTable>(c, "Phase_Table", 2004);
}

VersionTriple VYXVersionedHeaderFile::ReadFileVersion(std::FILE* file) {
  VersionTriple version = v100;
  unsigned char bytes[4];
  // All four bytes must arrive before any is used, so a short file keeps 1.0.0. The build is
  // little-endian: bytes 01 02 00 00 give 1.2.0, and 01 05 01 05 give 1.5.1281.
  if (std::fseek(file, 516, SEEK_SET) == 0 && std::fread(bytes, 1, 4, file) == 4) {
    version.major = bytes[0];
    version.minor = bytes[1];
    version.build = std::uint16_t(bytes[2] | bytes[3] << 8);
  }
  // The rewind lets the clusters be read from the block's start, and also clears an end-of-file
  // mark left by a short read.
  std::fseek(file, 0, SEEK_SET);
  return version;
}

std::int32_t VYXVersionedHeaderFile::FillFromInstrument() {
  DataManagerBase* m = m_manager;
  auto* source = dynamic_cast<RecordingHeaderSource*>(m);
  if (m == nullptr || source == nullptr) return errorNotConnected;
  // FromText throws on an unusable version text, and the handler below turns that into
  // errorParameter; items set by then keep their new values.
  try {
    SetStringItem("FileID", "File_ID", kFileId);
    SetVersionInfoTriple("API_SW_Version", VersionTriple::FromText(kApiVersionText));
    SetVersionInfoTriple("FX3_SW_Version",
                         FirmwareTriple([m](std::uint8_t* a, std::uint8_t* b) { return m->GetFirmwareVersion(a, b); }));
    SetVersionInfoTriple("FPGA_FW_Version",
                         FirmwareTriple([m](std::uint8_t* a, std::uint8_t* b) { return m->GetFPGAVersion(a, b); }));
    std::string serial;
    // Serial number and model name are optional: a failed query stores an empty text and the fill
    // goes on.
    if (m->GetSerialNumber(serial) != noError) serial.clear();
    SetStringItem("VersionInfo", "Device_SN", Fitted(serial, 64, "Device_SN"));
    std::string model;
    if (m->GetNomenclature(model) != noError) model.clear();
    SetStringItem("VersionInfo", "Device_Nomenclature", Fitted(model, 32, "Device_Nomenclature"));

    // The connection is checked again between groups of queries, because several calls below
    // return no status of their own, such as the trigger getters.
    ReturnStatus status = source->HeaderConnectionCheck();
    if (status != noError) return status;
    double value = 0.0;
    if ((status = m->GetReferenceLevel(&value)) != noError) return status;
    SetDoubleItem("InstrumentSetup", "Reference_Level", value);
    if ((status = source->HeaderConnectionCheck()) != noError) return status;
    if ((status = source->HeaderCenterFreq(&value)) != noError) return status;
    SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", value);
    // A lost connection does not stop the fill at this point: -999.9 is stored in place of a
    // reading, and the next checkpoint returns the status if the connection is still gone.
    bool connected = source->HeaderConnectionCheck() == noError;
    SetDoubleItem("InstrumentSetup", "Device_Temperature", connected ? m->GetDeviceTemperature() : -999.9);
    bool aligned = false;
    m->IsAligned(&aligned);
    SetAlignmentState(aligned);
    std::int32_t refSource = 0;
    m->GetFrequencyReferenceSource(&refSource);
    SetUIntItem("InstrumentSetup", "Freq_Ref_State", std::uint32_t(refSource));
    if ((status = source->HeaderConnectionCheck()) != noError) return status;

    const std::int32_t trigger[3] = {source->GetTriggerMode(), source->GetTriggerSource(),
                                     source->GetTriggerTransition()};
    const char* const triggerItems[3] = {"Trigger_Mode", "Trigger_Source", "Trigger_Transition"};
    const char* const triggerLog[3] = {"-cDataManager::GetTriggerMode()=%d", "-cDataManager::GetTriggerSource()=%d",
                                       "-cDataManager::GetTriggerTransition()=%d"};
    for (int i = 0; i < 3; ++i) {
      VYX_USB_LOG(LOG_TRACE, triggerLog[i], trigger[i]);
      SetUIntItem("InstrumentSetup", triggerItems[i], std::uint32_t(trigger[i]));
      if ((status = source->HeaderConnectionCheck()) != noError) return status;
    }
    SetDoubleItem("InstrumentSetup", "Trigger_Level", source->GetIFPowerTriggerLevel());
    if ((status = source->HeaderConnectionCheck()) != noError) return status;

    SetFileDataDescriptor(m_dataMode == 1 ? FileDataDescriptor::WholeFrames() : FileDataDescriptor{});
    if ((status = source->HeaderConnectionCheck()) != noError) return status;
    cHW* hw = m->GetHW();
    SetDoubleItem("DataFormat", "Center_IF_Frequency", hw != nullptr ? hw->GetDigitalIFFreq() : 0.0);
    SetUIntItem("DataFormat", "Time_Type", 0);
    // One snapshot feeds both calendar items, the sample count, the tick rate and the time source,
    // so they describe the same moment.
    const RecordingHeaderSource::ReferencePoint ref = source->HeaderReferenceTime();
    const auto ns = std::int32_t(ref.nanoseconds % 1000000000u);
    SetWallTimeItem("Wall_Time", BrokenDown(std::time_t(ref.seconds), true, ns));
    SetWallTimeItem("UTC_Time", BrokenDown(std::time_t(ref.seconds), false, ns));
    SetUInt64Item("Sample_Count", ref.timestamp);
    SetUInt64Item("Ticks_Per_Second", ref.ticksPerSecond);
    SetUIntItem("DataFormat", "RefTime_Source", std::uint32_t(ref.source));
    SetDoubleItem("SignalPath", "Sample_Gain_Scaling_Factor", m->GetSampleGainScalingFactor(false) / 32767.0);
    SetDoubleItem("SignalPath", "Signal_Path_Delay", source->HeaderSignalPathDelay());
    FillChannelCorrection(hw);
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "-VYXVersionedHeaderFile::FillFromInstrument: %s", e.what());
    return errorParameter;
  }
  return noError;
}

void VYXVersionedHeaderFile::FillChannelCorrection(cHW* hw) {
  CalibrationBase* calibration = m_manager->GetCalibration();
  ChannelCorrectionBase* correction = calibration != nullptr ? calibration->GetChannelCorrection() : nullptr;
  // Nothing is touched without enabled correction: type, count and tables keep the values they
  // had.
  if (correction == nullptr || !correction->GetCorrectionEnable()) return;
  const char* const kCluster = "Channel_Correction";
  SetUIntItem(kCluster, "Channel_Correction_Type", hw != nullptr && hw->GetLFPathSelected() ? 0u : 1u);
  const char* const tables[3] = {"Frequency_Table", "Amplitude_Table", "Phase_Table"};
  ChannelCorrectionTable zero;
  try {
    DSPL::VecReal32 freq, ampl, phase;
    if (correction->GetEqualizationData(freq, ampl, phase) != noError) throw std::runtime_error("no equalisation data");
    // The size is clamped at 0 before the cast, which would turn a negative one into a huge
    // unsigned count.
    std::size_t n = std::size_t(std::max(freq.GetSize(), 0));
    if (n > std::size_t(ChannelCorrectionTable::kEntries)) {
      VYX_USB_LOG(LOG_ERROR,
                               "-VYXVersionedHeaderFile::FillFromInstrument: %zu correction points, %d kept", n,
                               ChannelCorrectionTable::kEntries);
      n = ChannelCorrectionTable::kEntries;
    }
    const DSPL::VecReal32* vectors[3] = {&freq, &ampl, &phase};
    for (int i = 0; i < 3; ++i) {
      ChannelCorrectionTable table;
      // A vector shorter than the frequency one is copied only as far as it goes: with n = 401 and
      // 300 amplitudes, entries from 300 on keep the table's initial values.
      std::size_t count = std::min(n, std::size_t(std::max(vectors[i]->GetSize(), 0)));
      for (std::size_t k = 0; k < count; ++k) table.values[k] = (*vectors[i])[int(k)];
      SetCorrectionTable(tables[i], table.values);
    }
    SetUIntItem(kCluster, "Number_Table_Entries", std::uint32_t(n));
  } catch (const std::exception&) {
    // Some tables may already be set when a step throws, so all three are reset and the count
    // becomes 0. The exception ends here, and FillFromInstrument still returns noError.
    SetUIntItem(kCluster, "Number_Table_Entries", 0);
    for (const char* t : tables) SetCorrectionTable(t, zero.values);
  }
}

}  // namespace VYX_API
