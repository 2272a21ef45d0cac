/*
 * Keeps a 64-word image of a second-LO chip's registers and moves register words over RF control's
 * SPI. SetRegister updates the image and then writes the chip, while ReadRegister refreshes the
 * image from the shadow when read-back is on and otherwise answers from it.
 * ApplyRegisterOverrideFile parses a text file chosen by frequency, feeds each valid pair to
 * SetRegister and finally publishes the frequency in a scratch-pad mailbox.
 */
#include "api/hardware/HmcSecondLO.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/LoMath.h"
#include "api/hardware/LoSelectWords.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

// On failure text and value stay unchanged. errno is cleared first because strtoull sets it on
// overflow but does not reset it on success.
bool HmcSecondLO::ScanHex(const char*& text, std::uint32_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 16);
  if (end == text || errno == ERANGE || v > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(v);
  text = end;
  return true;
}

HmcSecondLO::HmcSecondLO(RFControl* rf, const char* chipName) : m_rf(rf), m_chipName(chipName) {}

HmcSecondLO::~HmcSecondLO() = default;

bool HmcSecondLO::RegisterFilesActive() { return VYX_USB_OPTION(OPT_USE_LO2_REG_FILES); }

std::uint16_t HmcSecondLO::SelectMask() const { return ChipSelectMaskOf(m_rf, LoSelectWords::kLO2SelectField); }

// Data ends at bit 24 and the register number starts at bit 25. Register 5 with data 0x123456
// gives 0x2468AC | 0x0A000000 = 0x0A2468AC.
std::uint32_t HmcSecondLO::SpiWord(std::uint32_t data, std::uint8_t reg) {
  return ((data & kDataMask) << 1) | (static_cast<std::uint32_t>(reg & (kRegisterCount - 1)) << 25);
}

void HmcSecondLO::SetRegister(std::uint32_t data, std::uint8_t reg) {
  if (reg >= kRegisterCount) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO2 SetRegister - register 0x%x is beyond the chip's registers", reg);
    return;
  }
  VYX_USB_LOG(LOG_LO2, "SetRegister LO2 freq: %1.2f MHz  reg: 0x%x data: 0x%08X", m_currentFreqHz / 1e6, reg, data);
  // The image is updated even without RF control, so later reads still see the value.
  m_image[reg] = data;
  if (m_rf) m_rf->spiWriteRegister(SelectMask(), SpiWord(data, reg));
}

std::uint32_t HmcSecondLO::ReadRegister(std::uint8_t reg) {
  if (reg >= kRegisterCount) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO2 ReadRegister - register 0x%x is beyond the chip's registers", reg);
    return 0;
  }
  const bool readback = m_rf != nullptr && m_rf->IsSPIReadbackEnabled();
  if (readback) {
    const std::uint32_t word = m_rf->readbackSPIShadowRegister(SelectMask(), static_cast<unsigned>(reg & 0x3F) << 25);
    if (word == RFControl::kRegisterReadFailed) {
      // A failed read must not pass for the chip's register.
      VYX_USB_LOG(LOG_ERROR, "ERROR: LO2 ReadRegister - read-back of reg %d failed, image kept", reg);
    } else {
      // Undoes the shift of SpiWord and masks off the register number: 0x0A2468AC gives 0x123456
      // again.
      m_image[reg] = (word >> 1) & kDataMask;
    }
  }
  if (m_chipName != nullptr) {
    VYX_USB_LOG(LOG_LO2, "Read %s %s reg %2d, 0x%08x", readback ? "shadow" : "cached", m_chipName, reg, m_image[reg]);
  }
  return m_image[reg];
}

std::string HmcSecondLO::RegisterFilePath(double freqHz) {
  char path[400];  // room for any double printed without decimals
  std::snprintf(path, sizeof path, kRegisterFilePattern, freqHz);
  return path;
}

// The fraction is cut, not rounded: 3600.05 MHz gives 36000.
void HmcSecondLO::WriteFrequencyMailbox(double freqHz) {
  if (m_rf) m_rf->WriteScratchPadU16(kFrequencyMailbox, static_cast<unsigned>(lomath::TruncU64(freqHz / kMailboxUnitHz)));
}

void HmcSecondLO::ApplyRegisterOverrideFile(double freqHz) {
  // Set before the file is opened because SetRegister logs it; it therefore stays changed when the
  // file cannot be read, while the mailbox keeps its old value.
  m_currentFreqHz = freqHz;
  const std::string windowsPath = RegisterFilePath(freqHz);
  const std::string fileName = vyx::os::engineeringFilePath(windowsPath);
  std::string content;
  if (!ReadEngineeringTextFile(windowsPath.c_str(), content)) {
    VYX_USB_LOG(LOG_ERROR, "Unable to open file: %s", fileName.c_str());
    return;
  }
  vyx::os::TextLines lines(content);
  std::string line;
  while (lines.Next(line, kRegisterFileLineChars)) {
    if (line.empty() || line[0] == '#') continue;
    const char* text = line.c_str();
    std::uint32_t reg = 0;
    std::uint32_t data = 0;
    // The first scan moves text on to the second number. The range is checked before the cast to
    // eight bits below, which would turn 0x105 into register 5.
    if (!ScanHex(text, reg) || !ScanHex(text, data) || reg >= kRegisterCount) {
      VYX_USB_LOG(LOG_ERROR, "Unable to parse %s, line %d: [%s]", fileName.c_str(), lines.LineNumber(), line.c_str());
      continue;
    }
    VYX_USB_LOG(LOG_LO2, "LO2 override freq: %1.2f MHz    reg: 0x%x  data: 0x%08x", freqHz / 1e6, reg, data);
    SetRegister(data, static_cast<std::uint8_t>(reg));
  }
  // Written once the whole file has been read, even if some lines were skipped.
  WriteFrequencyMailbox(freqHz);
}

}  // namespace VYX_API
