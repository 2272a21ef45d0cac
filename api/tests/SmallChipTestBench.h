#pragma once
// Test bench of the small-chip driver tests: an RFControl whose module
// operations answer from knobs (presence, kind, board revision, RF attenuator
// level), and decoders of what the recording controller saw: SPI transfers
// sent through the SPI bridge registers, mailbox writes and plain register
// writes.

#include <cstdint>
#include <utility>
#include <vector>

#include "api/hardware/MfcBoardRevision.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/WritePacketEvents.h"

namespace VYX_API::test {

class ModuleRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;

  bool modulePresent = false;
  bool module18GHz = false;
  MfcBoardRevision boardRevision = MfcBoardRevision_Unknown;
  std::vector<double> attenuatorLevels;  // every SetMFCRFAttenuatorLevel, in order
  double attenuatorLevel = 0.0;          // what GetMFCRFAttenuatorLevel answers

  bool IsMFCPresent() override { return modulePresent; }
  bool IsMFC18GHzModule() override { return module18GHz; }
  MfcBoardRevision GetMFCBoardRevision() override { return boardRevision; }
  void SetMFCRFAttenuatorLevel(double level) override {
    attenuatorLevels.push_back(level);
    attenuatorLevel = level;
  }
  double GetMFCRFAttenuatorLevel() override { return attenuatorLevel; }
};

// One transfer through the SPI bridge: the chip-select mask written to the
// control register 0x20 and the word assembled from 0x22 (low) and 0x23 (high).
struct SpiTransfer {
  std::uint32_t mask;
  std::uint32_t word;
  bool operator==(const SpiTransfer& o) const { return mask == o.mask && word == o.word; }
};
void PrintTo(const SpiTransfer& t, std::ostream* os);

std::vector<SpiTransfer> SpiTransfers(const RecordingUSBController& usb);
// Words alone, of transfers to mask.
std::vector<std::uint32_t> SpiWordsTo(const RecordingUSBController& usb, std::uint32_t mask);
// Every written (address, value) pair to address, in order.
std::vector<std::uint32_t> WritesTo(const RecordingUSBController& usb, std::uint32_t address);
// Read packets that asked for address.
std::size_t ReadsOf(const RecordingUSBController& usb, std::uint32_t address);

}  // namespace VYX_API::test
