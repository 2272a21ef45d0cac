// The layout of every record that crosses a file, the wire, shared memory or
// the C interface, and the contract sizes of the objects the device libraries
// construct for the interface library, against one checked-in table
// (api/tests/golden/RecordLayouts.txt).  Records have one column: the 32-bit
// and the 64-bit build must agree on it.  Objects holding pointers or a
// virtual table have a column per build (64-bit, then 32-bit).  The test
// prints this build's layout; VYX_LAYOUT_WRITE=<file> writes it there too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/VersionedValueTypes.h"
#include "api/exports/VYX_API.h"
#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/GNSSHandler.h"
#include "api/swept/SweptChannelRecord.h"
#include "api/swept/VNAMeas.h"
#include "api/usb/USBCommandPacket.h"
#include "devices/bexel/RefClockMap.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/PlaybackCorrectionTable.h"
#include "devices/orlin/calibration/IFRespPoint.h"
#include "sigcore/utils/IQTReader.h"
#include "devices/bexel/hw/RFControlBexel.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cDefinitionsBexel.h"
#include "devices/orlin/RFControlOrlin.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "devices/orlin/cDefinitionsOrlin.h"
#include "hostutil/LogBlockLayout.h"
#include "platform/os/NamedMutexLayout.h"
#include "api/usb/FrameFooter.h"

namespace {

// Compares the sizes, member offsets and constants of this build with a checked-in table.
// ThisBuildsLayout collects them through the macros as LayoutLine entries in a LayoutList,
// ReadLayoutTable parses the table into a map, and the test matches the two by name. The match
// runs both ways, so a name found on one side alone fails. One run checks one build: the pointer
// size picks the column for per-build rows, and the other column needs a run of the other build.
struct LayoutLine {
  // The key into the table, in one of three forms: "DeviceInfo size", "DeviceInfo.serialNum" or
  // "VYX_API::LogBlock::kRing". It must match the table's row to the letter and must not end in a
  // separate word made of digits, which the reader would take for a value.
  std::string name;
  // Bytes for a size or an offset, counted from the start of the record; for a constant, its plain
  // number.
  std::size_t value;
  bool perBuild;  // pointer-holding: one value per build
};

// Keeps the lines in the order they were added, so the printed layout follows the order of the
// macros below and two printouts can be compared line by line.
class LayoutList {
 public:
  // Names are not checked for duplicates here. Two lines with one name would both be compared with
  // the same table row, so each name should belong to a single value.
  void Add(std::string name, std::size_t value, bool perBuild) {
    m_lines.push_back(LayoutLine{std::move(name), value, perBuild});
  }
  // Returns a reference into the list, so the list has to outlive its use; the test holds it in a
  // local for that reason.
  const std::vector<LayoutLine>& Lines() const { return m_lines; }

 private:
  std::vector<LayoutLine> m_lines;
};

// Two records hold vectors (not standard layout): g++ gives their offsets as
// for any other record, which is what the table pins.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define VYX_LAYOUT_RECORD(T, name) list.Add(std::string(name) + " size", sizeof(T), false)
// The macros expect a local variable called list. #f turns the member into text, so the row name
// follows the member's spelling: renaming a member breaks the build here first, and once this line
// is changed the table row has to be renamed too. The record's name is passed separately, which
// keeps namespaces and leading colons out of it unless they are wanted.
#define VYX_LAYOUT_FIELD(T, f, name) list.Add(std::string(name) + "." #f, offsetof(T, f), false)
// Same row name as the record form, but flagged per build, so the test demands two numbers. Moving
// a type from one form to the other means changing the number of columns in each of its table
// rows.
#define VYX_LAYOUT_BUILD(T, name) list.Add(std::string(name) + " size", sizeof(T), true)
// A pointer moves what follows it. With one pointer at offset 8 and another right behind it, the
// second lies at 16 in the 64-bit build and at 12 in the 32-bit build, so offsets need two columns
// just as the size does.
#define VYX_LAYOUT_BUILD_FIELD(T, f, name) list.Add(std::string(name) + "." #f, offsetof(T, f), true)
// Both parts become text, so the scope is part of the row name, as in
// "VYX_API::FrameFooter::PPS_OFFSET". The value passes through std::size_t, which has 32 bits in
// the 32-bit build: a constant of 0x100000000 would arrive there as 0 and could not share one
// column with the 64-bit build.
#define VYX_LAYOUT_CONSTANT(scope, c) list.Add(#scope "::" #c, scope::c, false)

// Each type gives a size line and then lines for its listed members. The offsets catch members
// that move, and the size catches growth at the end, behind the last listed member. What is pinned
// is place and size, not type: an int replaced by a float of the same width gives the same
// numbers. A member added to a record needs a line here and a row in the table, since either one
// without the other fails the test.
LayoutList ThisBuildsLayout() {
  LayoutList list;
  VYX_LAYOUT_RECORD(::DeviceInfo, "DeviceInfo");
  // The offset of a member shifts when something ahead of it grows beyond the padding there. The
  // first row that differs from the table therefore points just behind the change, and the rows
  // after it usually differ as a consequence.
  VYX_LAYOUT_FIELD(::DeviceInfo, nomenclature, "DeviceInfo");
  VYX_LAYOUT_FIELD(::DeviceInfo, serialNum, "DeviceInfo");
  VYX_LAYOUT_FIELD(::DeviceInfo, apiVersion, "DeviceInfo");
  VYX_LAYOUT_FIELD(::DeviceInfo, fwVersion, "DeviceInfo");
  VYX_LAYOUT_FIELD(::DeviceInfo, fpgaVersion, "DeviceInfo");
  VYX_LAYOUT_FIELD(::DeviceInfo, hwVersion, "DeviceInfo");
  VYX_LAYOUT_BUILD(::DataTransferEventCallbacks, "DataTransferEventCallbacks");
  // This offset fixes the total room taken by whatever lies ahead of resetEvent, separately for
  // each build, while the size row covers the rest of the structure.
  VYX_LAYOUT_BUILD_FIELD(::DataTransferEventCallbacks, resetEvent, "DataTransferEventCallbacks");
  VYX_LAYOUT_RECORD(::AUX_DATA_GNSSMessage, "AUX_DATA_GNSSMessage");
  VYX_LAYOUT_FIELD(::AUX_DATA_GNSSMessage, text, "AUX_DATA_GNSSMessage");
  VYX_LAYOUT_RECORD(::AUX_DATA_BatteryStatus, "AUX_DATA_BatteryStatus");
  // The members are pinned one by one because the size alone is a weak check: a small member added
  // where there was padding can leave the size as it was, yet move or split what a reader expects
  // at a given byte.
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, powerSource, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, chargePercent, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, batteryStatus, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, batteryTemperature, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, batteryWords, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_FIELD(::AUX_DATA_BatteryStatus, reserved, "AUX_DATA_BatteryStatus");
  VYX_LAYOUT_RECORD(::AUX_DATA_Temperature, "AUX_DATA_Temperature");
  VYX_LAYOUT_FIELD(::AUX_DATA_Temperature, words, "AUX_DATA_Temperature");
  VYX_LAYOUT_RECORD(::AUX_DATA_ADCDataBlock, "AUX_DATA_ADCDataBlock");
  // The distance between the rows of count and readings includes any padding between the two. A
  // reader that steps over the count by its own width would miss that padding, so the start of the
  // readings is recorded on its own.
  VYX_LAYOUT_FIELD(::AUX_DATA_ADCDataBlock, count, "AUX_DATA_ADCDataBlock");
  VYX_LAYOUT_FIELD(::AUX_DATA_ADCDataBlock, readings, "AUX_DATA_ADCDataBlock");
  VYX_LAYOUT_RECORD(::AUX_DATA_GNSSTimeStamp, "AUX_DATA_GNSSTimeStamp");
  VYX_LAYOUT_FIELD(::AUX_DATA_GNSSTimeStamp, valid, "AUX_DATA_GNSSTimeStamp");
  VYX_LAYOUT_FIELD(::AUX_DATA_GNSSTimeStamp, timestamp, "AUX_DATA_GNSSTimeStamp");
  VYX_LAYOUT_BUILD(::ExternalCorrectionTableDescriptor, "ExternalCorrectionTableDescriptor");
  // All rows of a per-build type carry two numbers, also for a member ahead of the first pointer,
  // whose offset may be equal in both builds. The table then repeats the number; leaving it out
  // fails the column count.
  VYX_LAYOUT_BUILD_FIELD(::ExternalCorrectionTableDescriptor, enabled, "ExternalCorrectionTableDescriptor");
  VYX_LAYOUT_BUILD_FIELD(::ExternalCorrectionTableDescriptor, numPoints, "ExternalCorrectionTableDescriptor");
  VYX_LAYOUT_BUILD_FIELD(::ExternalCorrectionTableDescriptor, frequencies, "ExternalCorrectionTableDescriptor");
  VYX_LAYOUT_BUILD_FIELD(::ExternalCorrectionTableDescriptor, gains, "ExternalCorrectionTableDescriptor");
  VYX_LAYOUT_RECORD(::FreqRefUserInfo, "FreqRefUserInfo");
  // A single column is a strict demand. Under the System V rules for 32-bit x86, a double inside a
  // structure is aligned to 4 bytes, against 8 on x86-64. A double behind one int would lie at 4
  // in one build and at 8 in the other, so such a record needs explicit alignment or filler to
  // pass.
  VYX_LAYOUT_FIELD(::FreqRefUserInfo, valid, "FreqRefUserInfo");
  VYX_LAYOUT_FIELD(::FreqRefUserInfo, dacValue, "FreqRefUserInfo");
  VYX_LAYOUT_FIELD(::FreqRefUserInfo, dateTime, "FreqRefUserInfo");
  VYX_LAYOUT_FIELD(::FreqRefUserInfo, temperature, "FreqRefUserInfo");
  VYX_LAYOUT_RECORD(::PowerStatus, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, externalPower, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, batteryReporting, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, batteryChargePercent, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, batteryCharging, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, batteryOverTemperature, "PowerStatus");
  VYX_LAYOUT_FIELD(::PowerStatus, powerSourceFlag2, "PowerStatus");
  VYX_LAYOUT_RECORD(::Cplx32, "Cplx32");
  VYX_LAYOUT_FIELD(::Cplx32, i, "Cplx32");
  VYX_LAYOUT_FIELD(::Cplx32, q, "Cplx32");
  VYX_LAYOUT_RECORD(::IQHeader, "IQHeader");
  // Members of 8 bytes deserve care when this record is changed. Placed at a multiple of 8 they
  // land alike under both alignment rules; placed behind an odd number of 4-byte members they can
  // drift apart between the builds.
  VYX_LAYOUT_FIELD(::IQHeader, centerFrequency, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, iqBandwidth, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, acqStatus, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, timestamp, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, frameID, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, triggerIndex, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, secondTriggerIndex, "IQHeader");
  VYX_LAYOUT_FIELD(::IQHeader, ppsIndex, "IQHeader");
  VYX_LAYOUT_RECORD(::IQBlkAcqInfo, "IQBlkAcqInfo");
  VYX_LAYOUT_FIELD(::IQBlkAcqInfo, sample0Timestamp, "IQBlkAcqInfo");
  VYX_LAYOUT_FIELD(::IQBlkAcqInfo, triggerSampleIndex, "IQBlkAcqInfo");
  VYX_LAYOUT_FIELD(::IQBlkAcqInfo, triggerTimestamp, "IQBlkAcqInfo");
  VYX_LAYOUT_FIELD(::IQBlkAcqInfo, acqStatus, "IQBlkAcqInfo");
  // The per-build form is chosen for the type as a whole, so count has two columns like the other
  // members, whatever its own type is.
  VYX_LAYOUT_BUILD(::SweptIQConfig, "SweptIQConfig");
  VYX_LAYOUT_BUILD_FIELD(::SweptIQConfig, newConfig, "SweptIQConfig");
  VYX_LAYOUT_BUILD_FIELD(::SweptIQConfig, count, "SweptIQConfig");
  VYX_LAYOUT_BUILD_FIELD(::SweptIQConfig, centerFrequencies, "SweptIQConfig");
  VYX_LAYOUT_BUILD_FIELD(::SweptIQConfig, spans, "SweptIQConfig");
  VYX_LAYOUT_RECORD(::SpectrumSettings, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, span, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, rbw, "SpectrumSettings");
  // The rows of enableVBW and vbw together pin the gap between them, padding included. Widening a
  // flag into its own padding leaves the next offset unchanged, so that kind of change does not
  // show in the table.
  VYX_LAYOUT_FIELD(::SpectrumSettings, enableVBW, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, vbw, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, traceLength, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, window, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, verticalUnit, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualStartFreq, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualStopFreq, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualFreqStepSize, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualRBW, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualVBW, "SpectrumSettings");
  VYX_LAYOUT_FIELD(::SpectrumSettings, actualNumIQSamples, "SpectrumSettings");
  VYX_LAYOUT_RECORD(::SpectrumLimits, "SpectrumLimits");
  // Swapping two neighbours of the same type, for example a maximum with its minimum, leaves the
  // size untouched. Only the offset rows notice it, which is why each limit has its own.
  VYX_LAYOUT_FIELD(::SpectrumLimits, maxSpan, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, minSpan, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, maxRBW, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, minRBW, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, maxVBW, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, minVBW, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, maxTraceLength, "SpectrumLimits");
  VYX_LAYOUT_FIELD(::SpectrumLimits, minTraceLength, "SpectrumLimits");
  VYX_LAYOUT_RECORD(::SpectrumTraceInfo, "SpectrumTraceInfo");
  VYX_LAYOUT_FIELD(::SpectrumTraceInfo, timestamp, "SpectrumTraceInfo");
  VYX_LAYOUT_FIELD(::SpectrumTraceInfo, acqDataStatus, "SpectrumTraceInfo");
  VYX_LAYOUT_RECORD(::LumoSettings, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, enableSpectrum, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, enableSpectrogram, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, bitmapWidth, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, bitmapHeight, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, traceLength, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, decayFactor, "LumoSettings");
  VYX_LAYOUT_FIELD(::LumoSettings, actualRBW, "LumoSettings");
  VYX_LAYOUT_RECORD(::LumoSogramSettings, "LumoSogramSettings");
  VYX_LAYOUT_FIELD(::LumoSogramSettings, bitmapWidth, "LumoSogramSettings");
  VYX_LAYOUT_FIELD(::LumoSogramSettings, bitmapHeight, "LumoSogramSettings");
  VYX_LAYOUT_FIELD(::LumoSogramSettings, hiResLineTime, "LumoSogramSettings");
  VYX_LAYOUT_FIELD(::LumoSogramSettings, bitmapLineTime, "LumoSogramSettings");
  VYX_LAYOUT_BUILD(::LumoFrameBuffer, "LumoFrameBuffer");
  // The counters, flags and pointers of this type are listed singly, so one pointer added in the
  // middle shows up as a shift of all the rows behind it: by 8 bytes in the 64-bit build and
  // typically by 4 in the 32-bit build.
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, fftPerFrame, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, fftCount, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, frameCount, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, timestamp, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, acqDataStatus, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, minSignalDuration, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, minSignalDurationOutOfRange, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumBitmapWidth, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumBitmapHeight, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumBitmapSize, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumTraceLength, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, numSpectrumTraces, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumEnabled, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrogramEnabled, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumBitmap, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, spectrumTraces, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapWidth, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapHeight, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapSize, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapNumValidLines, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmap, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapTimestampArray, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD_FIELD(::LumoFrameBuffer, sogramBitmapContainTriggerArray, "LumoFrameBuffer");
  VYX_LAYOUT_BUILD(::IQStreamIQInfo, "IQStreamIQInfo");
  // A 64-bit integer makes the builds differ even without a pointer ahead of it, because its
  // alignment inside a structure may be 4 or 8. The two columns absorb that here; in a one-column
  // record it would be a failure.
  VYX_LAYOUT_BUILD_FIELD(::IQStreamIQInfo, timestamp, "IQStreamIQInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamIQInfo, triggerCount, "IQStreamIQInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamIQInfo, triggerIndices, "IQStreamIQInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamIQInfo, scaleFactor, "IQStreamIQInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamIQInfo, acqStatus, "IQStreamIQInfo");
  VYX_LAYOUT_BUILD(::IQStreamFileInfo, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, numberSamples, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, sample0Timestamp, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, triggerSampleIndex, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, triggerTimestamp, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, acqStatus, "IQStreamFileInfo");
  VYX_LAYOUT_BUILD_FIELD(::IQStreamFileInfo, filenames, "IQStreamFileInfo");
  VYX_LAYOUT_RECORD(::IQStreamAcqInfo, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, averageLoad, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, maximumLoad, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, inputFillMax, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, outputFillMax, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, outputWriteTries, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, outputWriteFailures, "IQStreamAcqInfo");
  VYX_LAYOUT_FIELD(::IQStreamAcqInfo, overrangeFileBlocks, "IQStreamAcqInfo");
  VYX_LAYOUT_RECORD(::FrameStatsCounts, "FrameStatsCounts");
  // These rows place the three parts within the whole. The types listed next have rows of their
  // own, so a change inside one of them is reported under its own name, which helps to tell an
  // inner change from a part that merely moved.
  VYX_LAYOUT_FIELD(::FrameStatsCounts, counters, "FrameStatsCounts");
  VYX_LAYOUT_FIELD(::FrameStatsCounts, timeStamps, "FrameStatsCounts");
  VYX_LAYOUT_FIELD(::FrameStatsCounts, times, "FrameStatsCounts");
  VYX_LAYOUT_RECORD(::FrameStatsCounters, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, framesSeen, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, frameIdErrors, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, framesAtPrevReport, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, errorsAtPrevReport, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, framesAtLastError, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, actualIdAtLastError, "FrameStatsCounters");
  VYX_LAYOUT_FIELD(::FrameStatsCounters, expectedIdAtLastError, "FrameStatsCounters");
  VYX_LAYOUT_RECORD(::FrameStatsTimeStamps, "FrameStatsTimeStamps");
  VYX_LAYOUT_FIELD(::FrameStatsTimeStamps, latest, "FrameStatsTimeStamps");
  VYX_LAYOUT_FIELD(::FrameStatsTimeStamps, atLastError, "FrameStatsTimeStamps");
  VYX_LAYOUT_RECORD(::FrameStatsTimes, "FrameStatsTimes");
  VYX_LAYOUT_FIELD(::FrameStatsTimes, startWall, "FrameStatsTimes");
  VYX_LAYOUT_FIELD(::FrameStatsTimes, stopWall, "FrameStatsTimes");
  VYX_LAYOUT_FIELD(::FrameStatsTimes, startClockMs, "FrameStatsTimes");
  VYX_LAYOUT_FIELD(::FrameStatsTimes, stopClockMs, "FrameStatsTimes");
  // The row name leaves out the namespace, although the type is given with it. The table and the
  // map of seen names are keyed by this text alone, so a type of the same name in another
  // namespace would need a different name string.
  VYX_LAYOUT_RECORD(VYX_API::VNAMeasurementInfo, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, Reserved, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, Vp, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, CLPer100MeterAt1GHz, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, winType, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, CalStatus, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, Interp, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, IsCalOutOfTemp, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, Temperature, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, FStart, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, FStop, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, MinDistance, "VNAMeasurementInfo");
  VYX_LAYOUT_FIELD(VYX_API::VNAMeasurementInfo, MaxDistance, "VNAMeasurementInfo");
  VYX_LAYOUT_BUILD(::IFStreamDataInfo, "IFStreamDataInfo");
  VYX_LAYOUT_BUILD_FIELD(::IFStreamDataInfo, timestamp, "IFStreamDataInfo");
  VYX_LAYOUT_BUILD_FIELD(::IFStreamDataInfo, triggerCount, "IFStreamDataInfo");
  VYX_LAYOUT_BUILD_FIELD(::IFStreamDataInfo, triggerIndices, "IFStreamDataInfo");
  VYX_LAYOUT_BUILD_FIELD(::IFStreamDataInfo, acqStatus, "IFStreamDataInfo");
  VYX_LAYOUT_RECORD(VYX_API::FreqSettings, "FreqSettings");
  // BandRecord below lists eight members with the same names, from LFPath to SwapIQ. The prefix
  // keeps their rows apart, and each record is compared with its own numbers: nothing in this test
  // requires the two groups to be laid out alike.
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, LFPath, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, FilterBand, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, Reserved, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, SecondLOSetting, "FreqSettings");
  // The spelling is part of the row name. Changing it in the record means changing this line and
  // the table row together, and BandRecord has a separate member spelled the same way.
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, Lo1RfOuputSelected, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, RFPathSelected, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, LO1HighSide, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, SwapIQ, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, LO1Freq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, LO1ClockFreq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, LO2Freq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, IF1Freq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, DigitalIFFreq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, TuningOffset, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, CenterFreq, "FreqSettings");
  VYX_LAYOUT_FIELD(VYX_API::FreqSettings, TunedCenterFreq, "FreqSettings");
  VYX_LAYOUT_RECORD(VYX_API::GainSettings, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, RefLevel, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, PreampEnable, "GainSettings");
  // Reserved1 and Reserved2 have rows like any other member. They hold their place in the record,
  // so removing one breaks the build at its line here, and resizing one can move what follows.
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, Reserved1, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, MEAmpEnable, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, MEAmpSelect, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, RF1dBAttenSetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, RF20dBAttenSetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, MFC10dBAttenSetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, IFVGASetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, IFAttenSetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, LFVGASetting, "GainSettings");
  VYX_LAYOUT_FIELD(VYX_API::GainSettings, Reserved2, "GainSettings");
  VYX_LAYOUT_RECORD(VYX_API::TgSettings, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, Enabled, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, RequestedFreq, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, RoundedFreq, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, ActualFreq, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, FreqOffset, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, DerivedFromLO1, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, LO1Freq, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, Above6800MHz, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, OutputLevel, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, BridgePath, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, IntegerBoundaryOffset, "TgSettings");
  VYX_LAYOUT_FIELD(VYX_API::TgSettings, PfdFreq, "TgSettings");
  VYX_LAYOUT_RECORD(VYX_API::HardwareInfo, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, PcbRevision, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, Is3GHzBoard, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, TgPresent, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, MfcPresent, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, Mfc18GHzModule, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, LOArchitecture, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, MaxCenterFreq, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, MinCenterFreq, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, HighFirstIF, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, LowFirstIF, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, DigitalIF, "HardwareInfo");
  // The offset pins where GainPlanLimits begins, and the row of the member behind it pins where
  // that one begins. If GainPlanLimits changes its length, the later rows tell it, not this one.
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, GainPlanLimits, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, MaxRefOscDacCode, "HardwareInfo");
  VYX_LAYOUT_FIELD(VYX_API::HardwareInfo, DefaultRefOscDacCode, "HardwareInfo");
  VYX_LAYOUT_RECORD(VYX_API::InstrumentLimits, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MaxIQBandwidth, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MinIQBandwidth, "InstrumentLimits");
  // MaxCenterFreq and MinCenterFreq also appear in HardwareInfo. The full row name,
  // "InstrumentLimits.MaxCenterFreq" here, keeps the two apart in the map.
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MaxCenterFreq, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MinCenterFreq, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, ADCSampleRate, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, PresetCenterFreq, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, PresetIQBandwidth, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, PresetRefLevel, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, PresetIQRecordLength, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, PresetValue15, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MinVNAFreq, "InstrumentLimits");
  VYX_LAYOUT_FIELD(VYX_API::InstrumentLimits, MaxVNAFreq, "InstrumentLimits");
  VYX_LAYOUT_RECORD(VYX_API::BandRecord, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, StartFreq, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, StopFreq, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, LFPath, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, FilterBand, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, Reserved, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, SecondLOSetting, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, Lo1RfOuputSelected, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, RFPathSelected, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, LO1HighSide, "BandRecord");
  VYX_LAYOUT_FIELD(VYX_API::BandRecord, SwapIQ, "BandRecord");
  VYX_LAYOUT_RECORD(VYX_API::FreqGridRecord, "FreqGridRecord");
  VYX_LAYOUT_FIELD(VYX_API::FreqGridRecord, Frequency, "FreqGridRecord");
  // Value and Values give two separate rows. Names are looked up as whole strings, so one being
  // the beginning of the other does no harm.
  VYX_LAYOUT_FIELD(VYX_API::FreqGridRecord, Value, "FreqGridRecord");
  VYX_LAYOUT_FIELD(VYX_API::FreqGridRecord, Values, "FreqGridRecord");
  VYX_LAYOUT_RECORD(VYX_API::TgLevelLimits, "TgLevelLimits");
  VYX_LAYOUT_FIELD(VYX_API::TgLevelLimits, RefLevel, "TgLevelLimits");
  VYX_LAYOUT_FIELD(VYX_API::TgLevelLimits, TgOutputLevel, "TgLevelLimits");
  VYX_LAYOUT_FIELD(VYX_API::TgLevelLimits, AutoAttenuation, "TgLevelLimits");
  VYX_LAYOUT_FIELD(VYX_API::TgLevelLimits, RFAttenuation, "TgLevelLimits");
  VYX_LAYOUT_FIELD(VYX_API::TgLevelLimits, PreampEnable, "TgLevelLimits");
  VYX_LAYOUT_RECORD(VYX_API::VNAHwConfig, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, IQBandwidth, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, NumSamples, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, RxRefLevel, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, SrcPwrLevelIndBm, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, AutoRF, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, RFAtten, "VNAHwConfig");
  VYX_LAYOUT_FIELD(VYX_API::VNAHwConfig, PA, "VNAHwConfig");
  VYX_LAYOUT_RECORD(VYX_API::VNACalKitData, "VNACalKitData");
  VYX_LAYOUT_FIELD(VYX_API::VNACalKitData, CalKitInfo, "VNACalKitData");
  VYX_LAYOUT_FIELD(VYX_API::VNACalKitData, OpaqueValue, "VNACalKitData");
  VYX_LAYOUT_FIELD(VYX_API::VNACalKitData, OpaqueBlock, "VNACalKitData");
  VYX_LAYOUT_RECORD(VYX_API::LevelConstants, "LevelConstants");
  VYX_LAYOUT_FIELD(VYX_API::LevelConstants, Values, "LevelConstants");
  VYX_LAYOUT_BUILD(VYX_API::PlaybackCorrectionTable, "PlaybackCorrectionTable");
  // A std::vector in libstdc++ normally holds three pointers, 24 bytes in the 64-bit build and 12
  // in the 32-bit build. A member of that kind shifts its followers by different amounts, so these
  // numbers also depend on the standard library the build uses.
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, frequencyTable, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, amplitudeTable, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, phaseTable, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, rfCorrection, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, frequencyHz, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, ifOffsetHz, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, halfSampleRateHz, "PlaybackCorrectionTable");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::PlaybackCorrectionTable, bandwidthHz, "PlaybackCorrectionTable");
  VYX_LAYOUT_RECORD(VYX_API::ConsumerAcqInfo, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, reserved, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, recordFlags, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, timestamp, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, firstFrameId, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, triggerSample, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, secondTriggerSample, "ConsumerAcqInfo");
  VYX_LAYOUT_FIELD(VYX_API::ConsumerAcqInfo, ppsSample, "ConsumerAcqInfo");
  VYX_LAYOUT_RECORD(VYX_API::HwConfigSettings, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, Loaded, "HwConfigSettings");
  // The one-column rule covers this member and all that lie behind it. A plain time_t, 8 bytes on
  // 64-bit Linux and traditionally 4 on 32-bit, would move the later rows in one of the builds,
  // and so would a long.
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ModificationTime, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, Stop, "HwConfigSettings");
  // Many settings here come as two members, one with the ending Set and one without, and each has
  // its own row. With a one-byte flag at offset 8 and an int behind it, the int lies at 12: the
  // three bytes between are padding and have no row.
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, TwentyDbAttenSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, TwentyDbAtten, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, PreampSelectSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, PreampSelect, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, MEAmpSelectSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, MEAmpSelect, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, RFAttenSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, RFAtten, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, MFC10dBAttenSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, MFC10dBAtten, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, FilterBandSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, FilterBand, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, IFVGASet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, IFVGA, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, LFVGASet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, LFVGA, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, TotalPathGainSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, TotalPathGain, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, CalcADCPower, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, DumpSettings, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, RefLevelConfigSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, RefLevelConfig, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyGainAlignSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyGainAlign, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyIFCRAlignSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyIFCRAlign, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyChanCorrCalibSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyChanCorrCalib, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyGainNormSet, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, ApplyGainNorm, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, DumpGainNorm, "HwConfigSettings");
  VYX_LAYOUT_FIELD(VYX_API::HwConfigSettings, StaticRefLevel, "HwConfigSettings");
  VYX_LAYOUT_RECORD(VYX_API::WallTime, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, year, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, month, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, day, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, hour, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, minute, "WallTime");
  VYX_LAYOUT_FIELD(VYX_API::WallTime, second, "WallTime");
  // With the members before it listed too, this row shows whether padding was added ahead of
  // nanoseconds; the size row shows whether any follows it.
  VYX_LAYOUT_FIELD(VYX_API::WallTime, nanoseconds, "WallTime");
  VYX_LAYOUT_RECORD(VYX_API::FileDataDescriptor, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, firstFrameOffset, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, frameLength, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, sampleOffset, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, samplesPerFrame, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, sampleBytes, "FileDataDescriptor");
  VYX_LAYOUT_FIELD(VYX_API::FileDataDescriptor, footerLength, "FileDataDescriptor");
  VYX_LAYOUT_RECORD(VYX_API::ChannelCorrectionTable, "ChannelCorrectionTable");
  VYX_LAYOUT_FIELD(VYX_API::ChannelCorrectionTable, values, "ChannelCorrectionTable");
  VYX_LAYOUT_RECORD(VYX_API::USBCommandPacket, "USBCommandPacket");
  VYX_LAYOUT_FIELD(VYX_API::USBCommandPacket, words, "USBCommandPacket");
  // If words lies ahead of wordCount, a change in the length of words moves this offset and the
  // size together, so both rows have to be updated in the table.
  VYX_LAYOUT_FIELD(VYX_API::USBCommandPacket, wordCount, "USBCommandPacket");
  VYX_LAYOUT_RECORD(VYX_API::GNSSHandler::EventInfo, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, kind, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, hostTime, "GNSSHandler::EventInfo");
  // The member is given as a path, so the offset counts from the start of EventInfo, not from the
  // start of pps. The text keeps the path as well and gives the row
  // "GNSSHandler::EventInfo.pps.timestamp".
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, pps.timestamp, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, pps.unused, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, nav.date, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, nav.timeOfDay, "GNSSHandler::EventInfo");
  VYX_LAYOUT_FIELD(VYX_API::GNSSHandler::EventInfo, nav.fraction, "GNSSHandler::EventInfo");
  VYX_LAYOUT_RECORD(VYXBexel_API::RefClockOverride, "RefClockOverride");
  VYX_LAYOUT_FIELD(VYXBexel_API::RefClockOverride, refFreqMHz, "RefClockOverride");
  VYX_LAYOUT_FIELD(VYXBexel_API::RefClockOverride, rangeMHz, "RefClockOverride");
  VYX_LAYOUT_FIELD(VYXBexel_API::RefClockOverride, reserved, "RefClockOverride");
  VYX_LAYOUT_RECORD(VYXOrlin_API::IFRespPoint, "IFRespPoint");
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, CenterFreq, "IFRespPoint");
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, StartFreq, "IFRespPoint");
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, FreqStep, "IFRespPoint");
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, TuningOffset, "IFRespPoint");
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, LO1HighSide, "IFRespPoint");
  // Filler with a name can be given a row by offsetof. Unnamed padding at the end has no member to
  // ask for and shows only in the size.
  VYX_LAYOUT_FIELD(VYXOrlin_API::IFRespPoint, Padding, "IFRespPoint");
  VYX_LAYOUT_BUILD(VYX_API::SweptChannelRecord, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, statusFlags, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, timestamp, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, firstFrameId, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, triggerIndex, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, secondTriggerIndex, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, ppsIndex, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, triggerTimestamp, "SweptChannelRecord");
  VYX_LAYOUT_BUILD_FIELD(VYX_API::SweptChannelRecord, samples, "SweptChannelRecord");
  VYX_LAYOUT_RECORD(DSPL::IQTReader::FrameHeader, "DSPL::IQTReader::FrameHeader");
  // The one offset listed says nothing about how long words is; a change in its length is caught
  // by the size row above.
  VYX_LAYOUT_FIELD(DSPL::IQTReader::FrameHeader, words, "DSPL::IQTReader::FrameHeader");
  // Records read and written at fixed byte offsets: the frame footer and the
  // shared log block.
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, FRAME_BYTES);
  // These rows hold the constants as they stand, with no conversion between words and bytes. They
  // are not derived from a structure, so nothing but this table ties them to each other: when one
  // is moved, its neighbours have to be checked by hand.
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, INSTRUMENT_WORD_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, GNSS_BYTE_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, DESCRIPTOR_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, FRAME_ID_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, SECOND_TRIGGER_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, TRIGGER_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, PPS_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, STATUS_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::FrameFooter, TIME_STAMP_OFFSET);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kBlockSize);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kInitialised);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kLogMask);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kOptionMask);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kWritePos);
  // This group holds more than offsets: sizes, masks and version numbers are recorded in the same
  // way. Changing one of them fails the test as a moved field would, which makes such a change a
  // deliberate edit of the table.
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kRingSizeField);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kWrapped);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kReadPos);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kDelivered);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kAnchorCounterNs);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kAnchorWallUs);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kLastLineUs);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kLines);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kErrorLines);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kLastError);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kTimeSecond);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kTimeText);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kVersionField);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kTableVersion);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kNameTable);
  // The table must give the mask in decimal. A value written as 0x1F would not count as a number
  // for the reader, would stay in the name and would leave the row unmatched; 31 is the form that
  // works, and it is also the form the test prints.
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kDefaultLogMask);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kDefaultOptionMask);
  VYX_LAYOUT_CONSTANT(VYX_API::LogBlock, kRing);
  VYX_LAYOUT_RECORD(vyx::os::NamedMutexShared, "NamedMutexShared");
  // A 32-bit and a 64-bit process can work on one shared block only if both find each member at
  // the same byte. With a different offset for lockWord, each would lock a different word and
  // neither would see the other, hence the single column.
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, magic, "NamedMutexShared");
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, state, "NamedMutexShared");
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, initPid, "NamedMutexShared");
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, lockWord, "NamedMutexShared");
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, depth, "NamedMutexShared");
  VYX_LAYOUT_FIELD(vyx::os::NamedMutexShared, ownerLinks, "NamedMutexShared");
  // The objects the interface library allocates for the device libraries'
  // exported constructors.
  VYX_LAYOUT_BUILD(VYXOrlin_API::cControlRegistersOrlin, "cControlRegistersOrlin");
  // Only the size matters to the side that allocates: it reserves the bytes it was compiled for,
  // and the constructor in the other library fills them. If that library were built with a larger
  // class, the constructor would write past the end. Adding a member therefore calls for
  // rebuilding both sides and updating the table.
  VYX_LAYOUT_BUILD(VYXBexel_API::cControlRegistersBexel, "cControlRegistersBexel");
  VYX_LAYOUT_BUILD(VYXOrlin_API::cDefinitionsOrlin, "cDefinitionsOrlin");
  VYX_LAYOUT_BUILD(VYXBexel_API::cDefinitionsBexel, "cDefinitionsBexel");
  // Base classes count in this size, so a member added to a shared base changes the rows of the
  // derived classes too, even though their own code stays the same.
  VYX_LAYOUT_BUILD(VYXOrlin_API::RFControlOrlin, "RFControlOrlin");
  VYX_LAYOUT_BUILD(VYXBexel_API::RFControlBexel, "RFControlBexel");
  return list;
}

// name -> the table's values (one, or 64-bit and 32-bit).
std::map<std::string, std::vector<std::size_t>> ReadLayoutTable(const std::string& path) {
  // A file that cannot be opened raises no error here: the loop ends at once and the empty map is
  // returned, which the test then reports.
  std::map<std::string, std::vector<std::size_t>> table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The # must be the very first character of the line. A note placed behind the values would be
    // read as part of the row.
    if (line.empty() || line[0] == '#') continue;
    // The name may hold one blank ("Name size"): the values are the trailing numbers.
    std::istringstream words(line);
    std::vector<std::string> parts;
    // Splitting at white space makes the number of blanks between the columns irrelevant and also
    // drops a carriage return at the end of a line.
    for (std::string w; words >> w;) parts.push_back(w);
    std::vector<std::size_t> values;
    // Works from the end towards the front and stops at the first word that is not all digits.
    // "Foo size 24 16" first takes 16, then 24, and stops at "size". A row without numbers yields
    // no values, and the column count in the test rejects it.
    while (!parts.empty() && parts.back().find_first_not_of("0123456789") == std::string::npos) {
      // Inserting at the front restores the order of the file, since the words are taken from the
      // back: 16 goes in first, 24 is put before it, and the result is 24, 16. Appending would
      // swap the two builds' columns.
      values.insert(values.begin(), std::stoul(parts.back()));
      parts.pop_back();
    }
    std::string name;
    // The remaining words are joined with single blanks, so "Foo   size" in the file still matches
    // the key "Foo size".
    for (const std::string& p : parts) name += (name.empty() ? "" : " ") + p;
    // Should a name occur twice in the file, the later row replaces the earlier one without a
    // message.
    table[name] = values;
  }
  return table;
}

TEST(RecordLayout, EveryContractMatchesTheCheckedInTable) {
  // The column is chosen by the size of a pointer in the running test, so no build setting has to
  // be passed in.
  const bool wide = sizeof(void*) == 8;
  const LayoutList layout = ThisBuildsLayout();
  std::ostringstream printed;
  // The layout is formatted before the first assertion, so it is printed even if the table is
  // missing or does not match, which is when the new numbers are needed.
  for (const LayoutLine& line : layout.Lines()) printed << line.name << ' ' << line.value << '\n';
  std::cout << (wide ? "64-bit" : "32-bit") << " build layout:\n" << printed.str();
  // The output has one number per line, this build's own. Rows of per-build types need the numbers
  // of both builds, so the table is put together from two outputs, 64-bit first. Since this
  // happens before the table is read, a path that points at the table itself would replace it with
  // a single column, and the per-build rows would fail.
  if (const char* out = std::getenv("VYX_LAYOUT_WRITE")) std::ofstream(out) << printed.str();

  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  // A fatal assertion, as building a std::string from a null pointer below would be undefined.
  ASSERT_NE(root, nullptr) << "VYX_TEST_SOURCE_DIR is not set (ctest sets it)";
  const auto table = ReadLayoutTable(std::string(root) + "/api/tests/golden/RecordLayouts.txt");
  ASSERT_FALSE(table.empty()) << "the layout table is missing";
  std::map<std::string, bool> seen;
  for (const LayoutLine& line : layout.Lines()) {
    // Marked before the look-up and for every line, so the closing loop can tell which table rows
    // have no counterpart in the build.
    seen[line.name] = true;
    const auto row = table.find(line.name);
    if (row == table.end()) {
      // Reports the missing row with its value and goes on, so one run lists all the rows that
      // have to be added.
      ADD_FAILURE() << line.name << " (" << line.value << ") is not in the table";
      continue;
    }
    const std::vector<std::size_t>& values = row->second;
    if (line.perBuild) {
      // Fatal, because the next line indexes both entries. It ends the whole test, so neither
      // later rows nor the closing loop are checked until the column count is right, whereas a
      // wrong number below only adds a failure.
      ASSERT_EQ(values.size(), 2u) << line.name << ": a pointer-holding object has a column per build";
      EXPECT_EQ(line.value, values[wide ? 0 : 1]) << line.name << (wide ? " (64-bit build)" : " (32-bit build)");
    } else {
      // Two numbers are refused even if they are equal. A record whose layout differs between the
      // builds therefore cannot be passed by giving it a second column; its members have to be
      // arranged so that both builds agree.
      ASSERT_EQ(values.size(), 1u) << line.name << ": a record has one layout for both builds";
      EXPECT_EQ(line.value, values[0]) << line.name;
    }
  }
  // The other direction: a row left behind after a type, member or constant was removed or renamed
  // here fails as well, so the table cannot collect stale entries.
  for (const auto& [name, values] : table) EXPECT_TRUE(seen.count(name)) << name << " is in the table only";
}

}  // namespace
