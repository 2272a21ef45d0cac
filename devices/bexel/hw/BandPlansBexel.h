#pragma once
// The built-in band plans of the Bexel/Cazmir hardware model: rows of
// BandRecord in ascending frequency, the first eight (up to 7.5 GHz) the same
// in every plan, the rest the bands of the high-band module fitted.  The
// hardware model installs the default plan at construction and picks one by
// the module at initialisation (cHWBexel::SelectBandPlanForModule).
#include <span>

#include "api/hardware/MfcBoardRevision.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/HardwareRecords.h"

namespace VYXBexel_API {

enum class BandPlan {
  Default,     // no module, or a module revision without a plan of its own (21 rows)
  Mfc32RevA,   // the 32 GHz module, board revision 0 (23 rows)
  Mfc18GHz,    // the 18 GHz module, board revisions 10 and 11 (15 rows)
};

// The rows of a plan (static storage, built when the library loads).
DEVICE_EXPORT std::span<const VYX_API::BandRecord> BandPlanRows(BandPlan plan);

// The plan for a module: present with board revision 0 the 23-row plan,
// present with revision 10 or 11 the 15-row plan, otherwise the default.
DEVICE_EXPORT BandPlan BandPlanForModule(bool mfcPresent, VYX_API::MfcBoardRevision revision);

}  // namespace VYXBexel_API
