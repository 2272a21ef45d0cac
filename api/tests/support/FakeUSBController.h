#pragma once
// Stand-in USB controller for tests of the device libraries' calibration
// blocks and of the auxiliary-status users: calibration-configuration blocks
// kept in memory, preset auxiliary words, time stamps and ADC capture, and
// identity strings. Not thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/usb/cUSBControlBase.h"

namespace VYX_API::test {

class FakeUSBController : public cUSBControlBase {
 public:
  static constexpr std::int32_t kBlockCount = 20;

  std::map<std::int32_t, std::vector<std::uint8_t>> blocks;
  std::vector<std::uint16_t> auxWords;
  // What ReadInlineTimestamps answers: the source's list when one is set
  // (called at every read), else inlineTimestamps; inlineTimestampStatus
  // when that is not 0 (the list then untouched).
  std::vector<std::uint64_t> inlineTimestamps;
  std::function<std::vector<std::uint64_t>()> inlineTimestampSource;
  ReturnStatus inlineTimestampStatus = noError;
  int inlineTimestampReads = 0;
  std::vector<std::int16_t> adcCapture;
  std::uint16_t adcStatus = 0;
  std::wstring nomenclature = L"VYXB01A";
  std::wstring serialNumber = L"B010101";
  std::wstring product = L"VYX Bexel";
  int fx3LogSaves = 0;
  int nomenclatureUpdates = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> auxRequests;

  // Block 0 to 19; an unwritten block reads 3303 (its header cannot be read),
  // one larger than the caller's buffer 3211.
  ReturnStatus CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) override;
  ReturnStatus CalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) override;
  ReturnStatus ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                  std::vector<std::uint16_t>& words) override;
  ReturnStatus ReadInlineTimestamps(std::vector<std::uint64_t>& values) override;
  ReturnStatus GetCaptureADCData(std::int16_t* buffer, std::int32_t samples, std::uint16_t* status, bool freeRun,
                                 bool reset) override;
  bool GetDeviceNomenclature(std::wstring& out, bool cached) override;
  bool GetSerialNumber(std::wstring& out) override;
  bool GetProduct(std::wstring& out) override;
  void UpdateDeviceNomenclature() override;
  bool SaveFX3Log() override;
};

}  // namespace VYX_API::test
