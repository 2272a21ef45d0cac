// The digital and converter self tests, identifiers 0 to 5: the FPGA test
// register, the supply voltage, the temperature sensor, the sample data path
// (GPIF), the converter's control interface and its checkerboard pattern.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iTempSense.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/IConsumer.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/common/cControlRegisters.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

namespace {

// Checks the digital side of the receiver by writing known values or switching on known data and
// comparing what comes back. Each test ends in RecordResult with its identifier and returns the
// same status. The two data tests share AcquireRawWords, which delivers a record as 16-bit
// converter words. Tests that change the hardware hold a Restore object whose function puts the
// settings back at the end of its scope, on early returns too. Limits come from the table entry
// with the test's identifier.
constexpr int kDigFPGARegTestId = 0;
constexpr int kDigPowerTestId = 1;
constexpr int kDigTempSensorTestId = 2;
constexpr int kDigGPIFTestId = 3;
constexpr int kDigSPITestId = 4;
constexpr int kDigADCDataTestId = 5;

// Vdd: channel 9 of the first monitor converter.
constexpr int kDigSupplyChannel = 9;
constexpr int kDigTemperatureChannels = 5;  // local, remote 1 to 4
constexpr double kDigCenterFreqHz = 1e6;
// The checkerboard words, compared as 16-bit two's-complement values.
constexpr std::int16_t kDigCheckerA = static_cast<std::int16_t>(0xAAA8);
constexpr std::int16_t kDigCheckerB = static_cast<std::int16_t>(0x5554);

// The 34 patterns: walking ones, their complements, then the two checkerboards.
std::vector<std::uint16_t> DigRegisterPatterns() {
  // Walking ones run from 0x0001 to 0x8000 and their complements from 0xFFFE to 0x7FFF, so each
  // bit is seen both alone high and alone low. The checkerboards add the case where all
  // neighbouring bits differ.
  std::vector<std::uint16_t> patterns;
  for (int bit = 0; bit < 16; ++bit) patterns.push_back(static_cast<std::uint16_t>(1u << bit));
  for (int bit = 0; bit < 16; ++bit) patterns.push_back(static_cast<std::uint16_t>(~(1u << bit)));
  patterns.push_back(0xAAAA);
  patterns.push_back(0x5555);
  return patterns;
}

}  // namespace

// ------------------------------------------------------------ shared steps

bool cDiagnosticsBexel::AcquireRawWords(std::int32_t samples, std::vector<std::uint16_t>& words) {
  // Cleared first, so a timeout or a failed read leaves words empty and returns false. The caller
  // must pass a positive sample count, as nothing here checks it.
  words.clear();
  m_manager->SetIQRecordLength(samples);
  m_manager->Run(false);
  bool ready = false;
  m_manager->WaitForIQDataReady(kAcquisitionTimeoutMs, &ready);
  if (ready) {
    DSPL::VecReal32 raw;
    raw.Resize(samples);
    if (m_samples->GetADCSamples(raw, samples, 1.0f, nullptr) != VYX_API::noError) ready = false;
    // The vector's own size bounds the copy as well, so words can be shorter than the record asked
    // for; callers go by words.size().
    const int n = std::min(raw.GetSize(), samples);
    if (ready) {
      // A float holds every 16-bit integer exactly, so no bit is lost on the way. The step through
      // int32 keeps negative samples right: -21848 becomes 0xAAA8, while a direct conversion of a
      // negative float to an unsigned type is undefined.
      words.resize(static_cast<std::size_t>(n));
      // Scale 1: each sample is a converter word.
      for (int i = 0; i < n; ++i) words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(static_cast<std::int32_t>(raw[i]));
    }
  }
  // Reached on success, timeout and read error alike, so the manager is never left running.
  m_manager->Stop();
  return ready;
}

// Takes a record and throws it away, so that samples from before a change of settings do not reach
// the next measurement. A failed acquisition is ignored.
void cDiagnosticsBexel::FlushAcquisition(std::int32_t frames) {
  std::vector<std::uint16_t> discarded;
  AcquireRawWords(frames * kFrameSamples, discarded);
}

// Both the word address and the field come from the control register map, so without a map nothing
// is written and the data source stays as it was.
void cDiagnosticsBexel::SetIncrementingData(bool on) {
  const VYX_API::cControlRegisters* map = m_rfControl->GetControlRegisters();
  if (map == nullptr) return;
  const VYX_API::FieldDescriptor field = map->Field(VYX_API::RegisterMapWords::kIncrementingDataField);
  m_rfControl->openTransaction();
  m_rfControl->writeRegisterField(static_cast<unsigned>(map->Word(VYX_API::RegisterMapWords::kCaptureControl)), &field,
                                  on ? 1u : 0u);
  m_rfControl->closeTransaction();
}

// ------------------------------------------------------------ test 0: FPGA test register

std::int32_t cDiagnosticsBexel::EST_FPGARegTest() {
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_FPGARegTest");
  ReportLine("W/R Walking 1's and 0's and checkerboard to FPGA test register");
  int successes = 0;
  int failures = 0;
  for (const std::uint16_t pattern : DigRegisterPatterns()) {
    m_rfControl->WriteTestRegister(pattern);
    // Read back as 32 bits and compared whole: a set bit above the lower 16 counts as a failure
    // even when the pattern itself is right.
    const std::uint32_t read = m_rfControl->ReadTestRegister();
    if (read != pattern) {
      ReportError("Wrote 0x%04x, Read 0x%04x", static_cast<unsigned>(pattern), static_cast<unsigned>(read));
      ++failures;
    } else {
      ++successes;
    }
  }
  const std::int32_t status = failures > 0 ? kTestFail : kTestPass;
  RecordResult(kDigFPGARegTestId, status, "%d successful reads, %d failures.", successes, failures);
  return status;
}

// ------------------------------------------------------------ test 1: supply voltage

std::int32_t cDiagnosticsBexel::EST_PowerTest() {
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_PowerTest");
  const TestLimits& limits = Limits(kDigPowerTestId);
  VYX_API::iADC* monitor = m_rfControl->GetMonitorADC1();
  // A missing monitor converter reads as 0.0 and is judged against the limits like any other
  // reading.
  const double vdd = monitor != nullptr ? monitor->ReadVoltage(kDigSupplyChannel) : 0.0;
  ReportLine("Testing for Vdd between upper and lower limits");
  ReportLine("Upper Limit = %f", limits[1]);
  ReportLine("Lower Limit = %f", limits[0]);
  ReportLine("Vdd = %f", vdd);
  // The table holds the lower limit at index 0 and the upper at index 1, while OutsideLimits takes
  // the upper one first.
  const std::int32_t status = OutsideLimits(vdd, limits[1], limits[0]) ? kTestFail : kTestPass;
  RecordResult(kDigPowerTestId, status, "Vdd = %f.", vdd);
  return status;
}

// ------------------------------------------------------------ test 2: temperature sensor

std::int32_t cDiagnosticsBexel::EST_TempSensor() {
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_TempSensor");
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  double temperatures[kDigTemperatureChannels] = {};
  bool failed = false;
  // The loop goes on after a failed channel so that each one that cannot be read gets its own
  // error line. Without a sensor all five are reported.
  for (int channel = 0; channel < kDigTemperatureChannels; ++channel) {
    const bool read =
        sensor != nullptr && sensor->ReadChannelTemperature(static_cast<unsigned>(channel), &temperatures[channel]);
    if (read) continue;
    failed = true;
    if (channel == 0) {
      ReportError("Failed to read local temperature");
    } else {
      ReportError("Failed to read remote temperature %d", channel);
    }
  }
  if (failed) {
    RecordResult(kDigTempSensorTestId, kTestFail, "Failed to read sensor(s).");
    return kTestFail;
  }
  ReportLine("Testing for successful read of temperature devices");
  ReportLine("Local Temp = %f", temperatures[0]);
  for (int channel = 1; channel < kDigTemperatureChannels; ++channel) {
    ReportLine("Remote Temp %d = %f", channel, temperatures[channel]);
  }
  // The test passes on five successful reads alone; the temperatures are reported but not compared
  // with limits.
  RecordResult(kDigTempSensorTestId, kTestPass, "Local Temp = %2.0f degC.", temperatures[0]);
  return kTestPass;
}

// ------------------------------------------------------------ test 3: GPIF data path

std::int32_t cDiagnosticsBexel::EST_GPIFData() {
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_GPIFData");
  // The first limit of this test is not a bound on a reading but the number of frames to acquire.
  // With 8,178 samples per frame, counts up to 262,592 fit the 32-bit sample count; a NaN fails
  // both comparisons and also gives 0.
  const double frameLimit = Limits(kDigGPIFTestId)[0];
  // A count from the limit table that no record could hold reads as none.
  const std::int32_t frames =
      frameLimit >= 1.0 && frameLimit <= static_cast<double>(INT32_MAX / kFrameSamples)
          ? static_cast<std::int32_t>(frameLimit)
          : 0;
  const std::int32_t samples = frames * kFrameSamples;

  bool pass = false;
  int errors = 0;
  int boundaryErrors = 0;
  {
    // The tune to 1 MHz is the test's own: the client's centre frequency (and
    // the data inversion its band sets) comes back afterwards.
    double centreHz = 0.0;
    // The frequency goes back only if this read succeeded; otherwise centreHz is still 0.0 and
    // would tune the client to 0 Hz.
    const bool centreKnown = m_manager->GetCenterFreq(&centreHz) == VYX_API::noError;
    SetIncrementingData(true);
    Restore putBack([this, centreKnown, centreHz] {
      SetIncrementingData(false);
      if (centreKnown) m_manager->SetCenterFreq(centreHz);
    });
    m_manager->SetCenterFreq(kDigCenterFreqHz);
    ReportLine("Verifying GPIF by checking for discontinuities in FPGA incrementing data sequence");

    std::vector<std::uint16_t> words;
    // Zero frames end here without an acquisition, and pass stays false.
    pass = samples > 0 && AcquireRawWords(samples, words);
    if (!words.empty()) {
      std::uint16_t previous = words[0];
      const std::size_t n = words.size();
      for (std::size_t j = 1; j < n; ++j) {
        // The cast wraps the count to 16 bits, so 0xFFFF is followed by 0x0000 without an error.
        const std::uint16_t expected = static_cast<std::uint16_t>(previous + 1u);
        if (words[j] == expected) {
          previous = words[j];
          continue;
        }
        ++errors;
        pass = false;
        // The word index splits into frame and position: j = 8178 is frame 1, sample 0, and counts
        // as a boundary error, while j = 8177 is still the last sample of frame 0.
        const int frame = static_cast<int>(j / kFrameSamples);
        const int sample = static_cast<int>(j % kFrameSamples);
        if (sample == 0) ++boundaryErrors;
        char next[16] = "END  ";
        if (j + 1 < n) std::snprintf(next, sizeof next, "0x%04x", static_cast<unsigned>(words[j + 1]));
        ReportError(
            "Error.  Frame:%4d    Samp#: %4d    Data: 0x%04x, [0x%04x], %s    Expected: [0x%04x]    FX3 Frame "
            "buffer (0-11): %2d",
            frame, sample, static_cast<unsigned>(previous), static_cast<unsigned>(words[j]), next,
            static_cast<unsigned>(expected), frame % 12);
        // One bad word in a continuous run: the scan goes on as if it had been right.
        const bool singleBadWord = j + 1 < n && words[j + 1] == static_cast<std::uint16_t>(previous + 2u);
        // With previous 0x0010, a word 0x0037 followed by 0x0012 is a single bad word: the scan
        // continues from 0x0011 and 0x0012 matches. If 0x0038 follows instead, words were lost or
        // repeated, and the scan continues from 0x0037, so one jump counts as one error and not as
        // one for each later word. The last word has no successor and is taken as a jump.
        previous = singleBadWord ? expected : words[j];
      }
    }
  }  // the incrementing data off

  // Evaluated after the block above has closed, so the data source and the centre frequency are
  // already back when the result is recorded.
  const std::int32_t status = pass ? kTestPass : kTestFail;
  if (errors > 0) {
    RecordResult(kDigGPIFTestId, status, "%d frames, %d error(s), %d on frame boundaries.", frames, errors,
                 boundaryErrors);
  } else {
    RecordResult(kDigGPIFTestId, status, "%d frames, no errors.", frames);
  }
  return status;
}

// ------------------------------------------------------------ test 4: converter control (SPI)

std::int32_t cDiagnosticsBexel::EST_ADCControlTest() {
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_ADCControlTest");
  ReportLine("Verifying ADC control by reading and writing ADC register");
  VYX_API::iADC* adc = m_rfControl->GetIFADC();
  if (adc == nullptr) {
    ReportError("No IF converter");
    RecordResult(kDigSPITestId, kTestFail, "No IF converter.");
    return kTestFail;
  }
  bool pass = true;
  const std::uint8_t saved = adc->ReadRegister(kADCTestRegister);
  ReportLine("Read: 0x%02x", static_cast<unsigned>(saved));
  // The complement changes all eight bits, so a register that ignores the write cannot pass: a
  // saved 0x0C must read back as 0xF3.
  const std::uint8_t complement = static_cast<std::uint8_t>(~saved);
  std::uint8_t read = 0;
  {
    // The saved value goes back also when the complement did not take.
    Restore original([&] {
      ReportLine("Writing original value: 0x%02x", static_cast<unsigned>(saved));
      adc->WriteRegister(kADCTestRegister, saved);
      const std::uint8_t back = adc->ReadRegister(kADCTestRegister);
      ReportLine("Read back original value: 0x%02x", static_cast<unsigned>(back));
      if (back != saved) {
        ReportError("Reg: 0x%x,  Write: 0x%02x, Read: 0x%02x   READBACK MISMATCH", static_cast<unsigned>(kADCTestRegister),
                    static_cast<unsigned>(saved), static_cast<unsigned>(back));
        // This runs when the block closes, before status is computed, so a failed write-back also
        // fails the test. Moving the status into the block would lose that.
        pass = false;
      }
    });
    adc->WriteRegister(kADCTestRegister, complement);
    read = adc->ReadRegister(kADCTestRegister);
    ReportLine("Write: 0x%02x, Read: 0x%02x", static_cast<unsigned>(complement), static_cast<unsigned>(read));
    if (read != complement) {
      ReportError("Reg: 0x%x,  Write: 0x%02x, Read: 0x%02x   READBACK MISMATCH", static_cast<unsigned>(kADCTestRegister),
                  static_cast<unsigned>(complement), static_cast<unsigned>(read));
      pass = false;
    }
  }
  const std::int32_t status = pass ? kTestPass : kTestFail;
  RecordResult(kDigSPITestId, status, "Wrote 0x%02X, read 0x%02X.", static_cast<unsigned>(complement),
               static_cast<unsigned>(read));
  return status;
}

// ------------------------------------------------------------ test 5: converter checkerboard

std::int32_t cDiagnosticsBexel::EST_ADCData() {
  VYX_API::iADC* adc = m_rfControl->GetIFADC();
  // Read before the inversion is switched off below; the Restore function needs the former state.
  const bool inverted = m_rfControl->GetDataInv();
  Restore normal([&] {
    if (adc != nullptr) adc->SetTestPattern(kADCPatternNormal);
    m_frames->SetDescriptorCheck(true);
    m_rfControl->SetDataInv(inverted);
    // The flush comes last, once pattern, descriptor check and inversion are back, so that
    // leftover checkerboard samples are not met by the next acquisition.
    FlushAcquisition(kFlushFrames);
  });
  if (adc != nullptr) adc->SetTestPattern(kADCPatternCheckerboard);
  m_frames->SetDescriptorCheck(false);
  m_rfControl->SetDataInv(false);
  FlushAcquisition(kFlushFrames);

  ReportLine("Testing ADC checkerboard test mode. ADC output should be 0xAAA8,0x5554 or 0x5554,0xAAA8");
  std::vector<std::uint16_t> words;
  // The size check guards the two reads below: the verdict rests on the first two words alone.
  if (!AcquireRawWords(kADCDataSamples, words) || words.size() < 2) {
    RecordResult(kDigADCDataTestId, kTestFail, "Timeout waiting for data");
    return kTestFail;
  }
  const auto first = static_cast<std::int16_t>(words[0]);
  const auto second = static_cast<std::int16_t>(words[1]);
  // The record may start on either half of the pattern, so both orders pass; the same word twice
  // does not.
  const bool pass =
      (first == kDigCheckerA && second == kDigCheckerB) || (first == kDigCheckerB && second == kDigCheckerA);
  const std::int32_t status = pass ? kTestPass : kTestFail;
  RecordResult(kDigADCDataTestId, status, "adcData[0],adcData[1] = 0x%04X,0x%04X", static_cast<unsigned>(words[0]),
               static_cast<unsigned>(words[1]));
  return status;
}

}  // namespace VYXBexel_API
