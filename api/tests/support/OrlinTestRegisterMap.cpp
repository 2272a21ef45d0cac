/*
 * Fills the inherited m_words array, in which registers and fields share one index space named by
 * RegisterMapWords. The constructor writes register addresses first, one word per position, and
 * then field descriptors, three words each. Positions it does not write keep what the base class
 * gave them. All the work happens at construction, so a finished map needs no further set-up.
 */
#include "api/tests/support/OrlinTestRegisterMap.h"

#include <cstdint>

#include "api/hardware/RegisterMapWords.h"

namespace VYX_API::test {

namespace {

using W = RegisterMapWords;

// One register: its index in m_words and the address stored there.
struct RegisterWord {
  int position;
  std::int32_t address;
};

// One bit field: the index of its first descriptor word, its lowest bit and its width in bits.
struct FieldEntry {
  int position;
  std::int32_t lsb;
  std::int32_t width;
};

}  // namespace

OrlinTestRegisterMap::OrlinTestRegisterMap() {
  m_words[0] = 0x8000;
  m_words[1] = 0x4000;
  // Bare numbers are positions written without a RegisterMapWords name. Two positions may hold the
  // same address, as kSpiReadData and kSpiReadbackLow do with 0x24.
  const RegisterWord registers[] = {
      {W::kProjectCode, 0x00},      {W::kBoardIdentity, 0x01},    {W::kFirmwareRevision, 0x02},
      {W::kFpgaSerialWord0, 0x04},  {W::kFpgaSerialWord0 + 1, 0x05}, {W::kFpgaSerialWord0 + 2, 0x06},
      {W::kFpgaSerialWord0 + 3, 0x07}, {9, 0x10},                 {10, 0x11},
      {W::kFiveVoltEnable, 0x12},   {12, 0x13},                   {W::kReferenceSelect, 0x14},
      {W::kLockEnable, 0x15},       {W::kLockStatus, 0x16},       {17, 0x17},
      {W::kSpiControl, 0x20},       {22, 0x21},                   {W::kSpiDataLow, 0x22},
      {W::kSpiDataHigh, 0x23},      {W::kSpiReadData, 0x24},      {W::kSpiReadbackLow, 0x24},
      {28, 0x26},                   {W::kFrontEnd, 0x30},         {34, 0x31},
      {W::kLFPath, 0x32},           {36, 0x33},                   {W::kConverterControl, 0x34},
      {W::kIFControl, 0x35},        {W::kTriggerControl, 0x40},   {W::kCaptureControl, 0x41},
      {49, 0x42},                   {W::kFrameDescriptor, 0x43},  {W::kTriggerDelay, 0x47},
  };
  for (const RegisterWord& r : registers) m_words[r.position] = r.address;
  // 0x4A to 0x55 (frame id, time stamp, IF-power trigger levels, two more) and 0x70 to 0x74.
  for (int i = 0; i < 12; ++i) m_words[W::kFrameIdLow + i] = 0x4A + i;
  // Positions 68 to 72 receive 0x70 to 0x74.
  for (int i = 0; i < 5; ++i) m_words[68 + i] = 0x70 + i;

  // Bits count from 0: lsb 3 and width 2 cover bits 3 and 4, mask 0x18. With the revision fields
  // at 8 and 0, a word of 0x037D reads as major 3, minor 125. The serial fields step by 3 because
  // each descriptor takes three words.
  const FieldEntry fields[] = {
      {W::kProjectCodeField, 0, 16},
      {W::kPCBRevisionField, 0, 4},
      {W::kFWMajorRevField, 8, 8},
      {W::kFWMinorRevField, 0, 8},
      {W::kFpgaSerialField0, 0, 16},
      {W::kFpgaSerialField0 + 3, 0, 16},
      {W::kFpgaSerialField0 + 6, 0, 16},
      {W::kFpgaSerialField0 + 9, 0, 9},
      {W::kFiveVoltEnableField, 0, 1},
      {W::kExtRefSelectField, 0, 1},
      {W::kLO2LockEnField, 2, 1},
      {W::kLO1LockEnField, 1, 1},
      {W::kRefClkLockEnField, 0, 1},
      {W::kLO2LockedField, 2, 1},
      {W::kLO1LockedField, 1, 1},
      {W::kRefClkLockedField, 0, 1},
      {W::kPreampEnableField, 4, 1},
      {W::kPreampSelectField, 3, 1},
      {W::kNrmSourceSelectField, 2, 1},
      {W::k20dBAttenEnableField, 0, 1},
      {W::kLFPathPowerUpField, 0, 1},
      {W::kFirstMixerEnableField, 3, 1},
      {W::kFirstIFSelectField, 2, 1},
      {W::kLO1OutEnableField, 1, 1},
      {W::kLO1PowerField, 0, 1},
      {W::kIFPathSelectField, 4, 1},
      {W::kIFPowerModeField, 3, 1},
      {W::kIFPathEnableField, 2, 1},
      {W::kSecondMixerEnableField, 0, 1},
      {W::kSelGps1PpsModeField, 7, 1},
      {W::kTriggerModeField, 6, 1},
      {W::kIFPowerComputationField, 5, 1},
      {W::kTriggerTransitionField, 3, 2},
      {W::kTriggerSourceField, 2, 1},
      {W::k1PPsEnableField, 1, 1},
      {W::kDataInvField, 0, 1},
      {W::kTimeStampLatchField, 15, 1},
      {W::kFrameIdLatchField, 14, 1},
  };
  for (const FieldEntry& f : fields) {
    m_words[f.position] = f.lsb;
    m_words[f.position + 1] = f.width;
    // The third word is written too, so that no descriptor is left partly set.
    m_words[f.position + 2] = 0;
  }
}

}  // namespace VYX_API::test
