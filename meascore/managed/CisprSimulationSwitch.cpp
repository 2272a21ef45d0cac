/*
 * Turns one stored settings value into a simulation flag and count.
 */
#include "meascore/managed/CisprSimulationSwitch.h"

#include <cstdint>

#include "platform/os/Settings.h"

namespace Quvenne::RF::Talsen::MeasCore {

CisprSimulationSwitch CisprSimulationSwitch::Read() {
    CisprSimulationSwitch s;
    std::uint32_t value = 0;
    // Refusing values above 0x7FFFFFFF keeps the int cast below from overflowing; s then still
    // holds simulation off.
    if (vyx::os::readSettingUInt32(kKey, kValueName, value) != 0 || value > 0x7FFFFFFFu) return s;
    s.simulation = true;
    s.acquisitions = value == 0 ? kDefaultAcquisitions : static_cast<int>(value);
    return s;
}

}  // namespace Quvenne::RF::Talsen::MeasCore
