/*
 * Sets up the RF path's LO1 power table with entry logging on and adds an operation that flattens
 * its low band. ReplaceLowBandEntries reads the table through GetOutputLevel and GetCalibData,
 * builds a new list, hands it to SetCalibData and finishes with WriteToDevice; a failing step ends
 * the sequence.
 */
#include "devices/bexel/calconst/Lo1OutputPowerCalibConstant.h"

#include <memory>
#include <new>
#include <vector>

namespace VYXBexel_API {

Lo1OutputPowerCalibConstant::Lo1OutputPowerCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : Lo1OutputPowerTable(manager, hw, "LO1 Output Power calibration constants", kFlashFileName, kDebugPath, "LO1",
                          true) {}

Lo1OutputPowerCalibConstant::~Lo1OutputPowerCalibConstant() = default;

ReturnStatus Lo1OutputPowerCalibConstant::ReplaceLowBandEntries() {
    if (!GetEnable()) return kConfigInvalid;
    std::int32_t edgeCode = 0, edgeSel = 0;
    const ReturnStatus looked = GetOutputLevel(kLowBandEdge_Hz, &edgeCode, &edgeSel);
    if (looked != VYX_API::noError) return looked;
    std::int32_t n = 0;
    double* rawFreqs = nullptr;
    std::int32_t *rawCodes = nullptr, *rawSel = nullptr;
    const ReturnStatus read = GetCalibData(&n, &rawFreqs, &rawCodes, &rawSel);
    if (read != VYX_API::noError) return read;
    // GetCalibData hands over ownership of its arrays, so they are wrapped at once; sel is held
    // only to be freed.
    const std::unique_ptr<double[]> freqs(rawFreqs);
    const std::unique_ptr<std::int32_t[]> codes(rawCodes), sel(rawSel);
    std::vector<double> newFreqs;
    std::vector<std::int32_t> newCodes;
    try {
        // With codes -2, 1 and 3 at 4.6, 4.7 and 4.8 GHz, edgeCode is 1 and the result is -4 at
        // 4.62, 1 at 4.701 and 3 at 4.8 GHz.
        newFreqs = {kLowBandStart_Hz, kLowBandEdge_Hz};
        newCodes = {kLowBandPowerCode, edgeCode};
        for (std::int32_t i = 0; i < n; ++i) {
            // Strictly above, because an entry exactly at the edge is already represented by
            // edgeCode and would otherwise appear twice.
            if (freqs[i] > kLowBandEdge_Hz) {
                newFreqs.push_back(freqs[i]);
                newCodes.push_back(codes[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        return kAllocationFailed;
    }
    const ReturnStatus stored = SetCalibData(static_cast<std::int32_t>(newFreqs.size()), newFreqs.data(),
                                             newCodes.data(), nullptr);
    if (stored != VYX_API::noError) return stored;
    return WriteToDevice();
}

}  // namespace VYXBexel_API
