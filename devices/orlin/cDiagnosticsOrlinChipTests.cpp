// The Orlin self tests of the supplies, the temperature sensor, the IF
// converter's control interface and test pattern, and the lock of both
// synthesizers (identifiers 1, 2, 4, 5, 8 and 9).
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iLO.h"
#include "api/hardware/iTempSense.h"
#include "api/hardware/iVoltSense.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/IConsumer.h"
#include "devices/orlin/cDiagnosticsOrlin.h"

namespace VYXOrlin_API {

namespace {

// The voltage monitor's channels and the board's dividers in front of them.
constexpr unsigned kChipUsb5VChannel = 0;
constexpr unsigned kChip5VChannel = 1;
constexpr unsigned kChip3V3Channel = 2;
constexpr double kChip5VDivider = 250.0 / 100.0;
constexpr double kChip3V3Divider = 115.0 / 100.0;
constexpr double kChip5VLow = 4.5, kChip5VHigh = 5.5;
constexpr double kChip3V3Low = 2.97, kChip3V3High = 3.63;
constexpr double kChipTempLowC = -10.0, kChipTempHighC = 55.0;

constexpr std::uint8_t kChipSPITestRegister = 4;
constexpr unsigned kChipPatternCheckerboard = 5;
constexpr unsigned kChipPatternNormal = 0;
constexpr std::int16_t kChipCheckerA = static_cast<std::int16_t>(0xAAA8);
constexpr std::int16_t kChipCheckerB = static_cast<std::int16_t>(0x5554);
// The words of the pattern test's report: the first two, and three about the frame boundary.
constexpr std::size_t kChipPatternWords[] = {0, 1, 8177, 8178, 8179};

// Every synthesizer is parked here before it is tuned to a test frequency,
// so that each point is a fresh lock.
constexpr double kChipParkHz = 750e6;
constexpr unsigned kChipLockSettleMs = 10;
constexpr double kChipLO1FirstHz = 1.5e9;
constexpr double kChipLO1LastHz = 6.0e9;
constexpr double kChipLO1StepHz = 0.5e9;
constexpr double kChipLO2Hz[] = {1.05e9, 2.3e9};

bool ChipInside(double value, double low, double high) { return low <= value && value <= high; }

// A converter word as the report shows it: a 32-bit signed value in lower-case hexadecimal.
std::string ChipWordHex(std::int16_t word) {
  std::ostringstream out;
  out << std::hex << static_cast<std::uint32_t>(static_cast<std::int32_t>(word));
  return out.str();
}

std::string ChipByteHex(std::uint8_t value) {
  std::ostringstream out;
  out << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(value);
  return out.str();
}

}  // namespace

// ------------------------------------------------------------ test 1: supply voltage

std::int32_t cDiagnosticsOrlin::EST_SupplyVoltage(std::ostringstream& text) {
  VYX_API::iVoltSense* monitor = m_rfControl->GetVoltageMonitor();
  auto rail = [monitor](unsigned channel, double divider) {
    return monitor != nullptr ? monitor->ReadVoltage(channel) * divider : 0.0;
  };
  const double usb5V = rail(kChipUsb5VChannel, kChip5VDivider);
  const double supply5V = rail(kChip5VChannel, kChip5VDivider);
  const double supply3V3 = rail(kChip3V3Channel, kChip3V3Divider);
  const bool pass = ChipInside(usb5V, kChip5VLow, kChip5VHigh) && ChipInside(supply5V, kChip5VLow, kChip5VHigh) &&
                    ChipInside(supply3V3, kChip3V3Low, kChip3V3High);
  text << std::fixed << std::setprecision(3) << "PS3.3V = " << supply3V3 << " V, PS5.0V = " << supply5V
       << " V, PSUSB5.0V = " << usb5V << " V";
  const std::int32_t status = pass ? kTestPass : kTestFail;
  WriteStatus(status);
  WriteText(text.str());
  return status;
}

// ------------------------------------------------------------ test 2: temperature sensor

std::int32_t cDiagnosticsOrlin::EST_TempSensor(std::ostringstream& text) {
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  std::int32_t status = kTestFail;
  if (sensor == nullptr) {
    text << "F: No temperature sensor";
  } else {
    const double temperature = sensor->ReadTemperature();
    text << std::fixed << std::setprecision(3) << "Temp = " << temperature << " degC";
    if (ChipInside(temperature, kChipTempLowC, kChipTempHighC)) status = kTestPass;
  }
  WriteStatus(status);
  WriteText(text.str());
  return status;
}

// ------------------------------------------------------------ test 4: converter control (SPI)

std::int32_t cDiagnosticsOrlin::EST_SPI(std::ostringstream& text) {
  VYX_API::iADC* adc = m_rfControl->GetIFADC();
  std::int32_t status = kTestFail;
  if (adc == nullptr) {
    text << "F: No IF converter";
  } else {
    const std::uint8_t saved = adc->ReadRegister(kChipSPITestRegister);
    const auto complement = static_cast<std::uint8_t>(~saved);
    adc->WriteRegister(kChipSPITestRegister, complement);
    const std::uint8_t first = adc->ReadRegister(kChipSPITestRegister);
    if (first == complement) {
      adc->WriteRegister(kChipSPITestRegister, saved);
      const std::uint8_t second = adc->ReadRegister(kChipSPITestRegister);
      text << "Write=0x" << ChipByteHex(saved) << ", Read=0x" << ChipByteHex(second);
      if (second == saved) status = kTestPass;
    } else {
      // The register did not take the complement: it still holds what it
      // held, so nothing is written back.
      text << "Write=0x" << ChipByteHex(complement) << ", Read=0x" << ChipByteHex(first);
    }
  }
  WriteStatus(status);
  WriteText(text.str());
  return status;
}

// ------------------------------------------------------------ test 5: converter test pattern

std::int32_t cDiagnosticsOrlin::EST_ADCData(std::ostringstream& text) {
  VYX_API::iADC* adc = m_rfControl->GetIFADC();
  if (adc != nullptr) adc->SetTestPattern(kChipPatternCheckerboard);
  // The pattern's frames are taken whatever descriptor they carry.
  m_frames->SetDescriptorCheck(false);

  // What the converter still had in the pipeline when the pattern changed is dropped.
  std::vector<std::int16_t> words;
  AcquireWords(kPatternFlushSamples, words);

  std::int32_t status = kTestFail;
  const bool ready = AcquireWords(kPatternSamples, words);
  m_manager->Stop();
  if (!ready || words.size() < static_cast<std::size_t>(kPatternSamples)) {
    text << "F: Timeout";
  } else if (words[0] == kChipCheckerA || words[0] == kChipCheckerB) {
    status = kTestPass;
    const char* separator = "";
    for (const std::size_t index : kChipPatternWords) {
      text << separator << "adcData[" << index << "] = 0x" << ChipWordHex(words[index]);
      separator = ", ";
    }
  } else {
    text << "F: adcData[0] = " << "0x" << ChipWordHex(words[0]);
  }

  if (adc != nullptr) adc->SetTestPattern(kChipPatternNormal);
  m_frames->SetDescriptorCheck(true);
  WriteStatus(status);
  WriteText(text.str());
  return status;
}

// ------------------------------------------------------------ tests 8 and 9: synthesizer lock

std::int32_t cDiagnosticsOrlin::EST_LO1Tuning(std::ostringstream& text) {
  std::vector<double> points;
  // Ten points: the step is exact in binary at these magnitudes.
  for (double hz = kChipLO1FirstHz; hz <= kChipLO1LastHz; hz += kChipLO1StepHz) points.push_back(hz);
  return LockSweep(text, m_rfControl->GetLO1(), points, true);
}

std::int32_t cDiagnosticsOrlin::EST_LO2Tuning(std::ostringstream& text) {
  return LockSweep(text, m_rfControl->GetLO2(), std::vector<double>(std::begin(kChipLO2Hz), std::end(kChipLO2Hz)),
                   false);
}

std::int32_t cDiagnosticsOrlin::LockSweep(std::ostringstream& text, VYX_API::iLO* lo, const std::vector<double>& points,
                                          bool lo1) {
  auto power = [this, lo1](bool on) {
    if (lo1) {
      m_rfControl->SetLO1Power(on);
    } else {
      m_rfControl->SetLO2Enable(on);
    }
  };
  bool pass = true;
  for (const double hz : points) {
    text << "(" << hz / 1e6 << ") MHz-";
    power(false);
    if (lo != nullptr) lo->SetLOFreq(kChipParkHz);
    power(true);
    if (lo != nullptr) lo->SetLOFreq(hz);
    m_rfControl->SynchronizedSleep(kChipLockSettleMs);
    const bool locked = lo != nullptr && (lo1 ? m_rfControl->LO1Locked() : m_rfControl->LO2Locked());
    text << (locked ? "P, " : "F, ");
    if (!locked) pass = false;
  }
  const std::int32_t status = pass ? kTestPass : kTestFail;
  WriteStatus(status);
  WriteText(text.str());
  return status;
}

}  // namespace VYXOrlin_API
