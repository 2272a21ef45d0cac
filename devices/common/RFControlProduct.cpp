/*
 * Answers the series' RF control operations with fixed values and empty bodies: status queries
 * return false or zero, apart from GetInputEnable, and setters discard their argument. No state
 * links a setter to its getter, so SetLO2Enable(true) leaves GetLO2Enable at false.
 */
#include "devices/common/RFControlProduct.h"

namespace VYX_API {

// Keeps the address, not a copy, so rfControl must stay alive as long as it is used through this
// object.
RFControlProduct::RFControlProduct(RFControlBase& rfControl) : m_rfControl(&rfControl) {}

RFControlProduct::~RFControlProduct() = default;

void RFControlProduct::InitializeProduct() {}

void RFControlProduct::SetRFSafeState() {}

double RFControlProduct::ReadTemp() { return 0.0; }

// Reports unlocked whatever the two flags ask for.
bool RFControlProduct::LO1Locked(bool checkTg, bool checkLo1Clock) { return false; }

bool RFControlProduct::LO1ClockLocked() { return false; }

bool RFControlProduct::LO2Locked() { return false; }

bool RFControlProduct::LO1VcoLocked() { return false; }

bool RFControlProduct::GetLO2Enable() { return false; }

void RFControlProduct::SetLO2Enable(bool on) {}

bool RFControlProduct::GetMEAmpEnable() { return false; }

void RFControlProduct::SetMEAmpEnable(bool on) {}

bool RFControlProduct::GetMEAmpSelect() { return false; }

void RFControlProduct::SetMEAmpSelect(bool on) {}

bool RFControlProduct::GetLFAmpEnable() { return false; }

void RFControlProduct::SetLFAmpEnable(bool on) {}

bool RFControlProduct::GetNrmSourceEnable() { return false; }

void RFControlProduct::SetNrmSourceEnable(bool on) {}

std::uint32_t RFControlProduct::GetDigitalPathDelaySamples() { return 0; }

void RFControlProduct::SetPreampEnable(bool on) {}

void RFControlProduct::SetInputEnable(bool on) {}

// The one query here that defaults to true: the input counts as enabled, even after
// SetInputEnable(false).
bool RFControlProduct::GetInputEnable() { return true; }

bool RFControlProduct::ReservedFalse() { return false; }

}  // namespace VYX_API
