#pragma once
// The built-in tables of the Orlin hardware model: the three band tables (A
// for PCB revisions 1 and 2, B the plan of calibration data kept in the
// legacy format, C the default) and the 157-row frequency grid of the gain
// plan's reference values.  Rows are in the layout of HardwareRecords.h with
// the Orlin meanings that cHWOrlin.h lists.
#include <cstdint>
#include <span>
#include <vector>

#include "devices/common/HardwareRecords.h"

namespace VYXOrlin_API {

enum class OrlinBandTable { A, B, C };

std::span<const VYX_API::BandRecord> OrlinBandTableRows(OrlinBandTable table);

// The grid rows, made from their rules (cHWOrlin::FreqGridValue names the values).
std::vector<VYX_API::FreqGridRecord> MakeOrlinFreqGrid();

}  // namespace VYXOrlin_API
