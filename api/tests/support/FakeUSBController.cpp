/*
 * Answers the USB controller's calls from public members that a test fills beforehand and inspects
 * afterwards. Calibration blocks make a round trip through the blocks map, while the other reads
 * return preset values and some count or log their calls. The nomenclature alone passes through a
 * second, cached copy, which is refreshed on request.
 */
#include "api/tests/support/FakeUSBController.h"

#include <algorithm>

namespace VYX_API::test {

ReturnStatus FakeUSBController::CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) {
  if (blockId < 0 || blockId >= kBlockCount || length < 0 || (length > 0 && data == nullptr)) return errorParameter;
  // Replaces the whole block. Length 0 stores an empty block, which later reads back as noError
  // with length 0, not as 3303.
  blocks[blockId].assign(data, data + length);
  return noError;
}

ReturnStatus FakeUSBController::CalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) {
  if (blockId < 0 || blockId >= kBlockCount || length == nullptr || buffer == nullptr || *length < 0) {
    return errorParameter;
  }
  const auto it = blocks.find(blockId);
  if (it == blocks.end()) return 3303;
  // On entry *length is the buffer's capacity; it becomes the block's size only on success, so a
  // refused read leaves both length and buffer as they were.
  if (it->second.size() > static_cast<std::size_t>(*length)) return 3211;
  std::copy(it->second.begin(), it->second.end(), buffer);
  *length = static_cast<std::int32_t>(it->second.size());
  return noError;
}

ReturnStatus FakeUSBController::ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                                   std::vector<std::uint16_t>& words) {
  // The request is logged but does not select anything: the same words answer every mask and
  // argument.
  auxRequests.emplace_back(itemMask, argument);
  words = auxWords;
  return noError;
}

ReturnStatus FakeUSBController::ReadInlineTimestamps(std::vector<std::uint64_t>& values) {
  // Counted before the status check, so failed reads are included.
  ++inlineTimestampReads;
  if (inlineTimestampStatus != noError) return inlineTimestampStatus;
  values = inlineTimestampSource ? inlineTimestampSource() : inlineTimestamps;
  return noError;
}

ReturnStatus FakeUSBController::GetCaptureADCData(std::int16_t* buffer, std::int32_t samples, std::uint16_t* status,
                                                  bool freeRun, bool reset) {
  if (buffer == nullptr || status == nullptr) return errorParameter;
  if (samples != 1024 && samples != 2048 && samples != 4096 && samples != 8192) return errorParameter;
  // A longer capture is accepted and its first samples are copied; freeRun and reset have no
  // effect.
  if (adcCapture.size() < static_cast<std::size_t>(samples)) return errorFailed;
  std::copy_n(adcCapture.begin(), samples, buffer);
  *status = adcStatus;
  return noError;
}

bool FakeUSBController::GetDeviceNomenclature(std::wstring& out, bool cached) {
  // With cached true, a changed nomenclature stays unseen until an uncached read or
  // UpdateDeviceNomenclature copies it, cut to kMaxNomenclatureLength characters.
  if (!cached) m_nomenclature = nomenclature.substr(0, kMaxNomenclatureLength);
  out = m_nomenclature;
  return true;
}

bool FakeUSBController::GetSerialNumber(std::wstring& out) {
  out = serialNumber;
  return true;
}

bool FakeUSBController::GetProduct(std::wstring& out) {
  out = product;
  return true;
}

void FakeUSBController::UpdateDeviceNomenclature() {
  ++nomenclatureUpdates;
  m_nomenclature = nomenclature.substr(0, kMaxNomenclatureLength);
}

bool FakeUSBController::SaveFX3Log() {
  ++fx3LogSaves;
  return true;
}

}  // namespace VYX_API::test
