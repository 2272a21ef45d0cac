#pragma once
// The simulation switch of the EMI-detector bindings: the 32-bit settings
// value "CISPRSimulation" of the key "Software\Quvenne\VYX" (the settings
// file below the ProgramData root, or the environment variable of that
// name).  When the value exists the binding simulates, with the value as
// its acquisition count, or 10 when the value is 0.  A missing value, one
// that is no 32-bit number, or one above the int range (no count) means no
// simulation.  Read once per binding, at its construction.
#include "meascore/MeasCoreExport.h"

namespace Quvenne::RF::Talsen::MeasCore {

struct MEASCORE_EXPORT CisprSimulationSwitch {
    static constexpr const char* kKey = "Software\\Quvenne\\VYX";
    static constexpr const char* kValueName = "CISPRSimulation";
    static constexpr int kDefaultAcquisitions = 10;

    bool simulation = false;
    int acquisitions = 0;  // the simulated count when simulation is on

    static CisprSimulationSwitch Read();
};

}  // namespace Quvenne::RF::Talsen::MeasCore
