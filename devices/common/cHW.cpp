/*
 * Supplies the fallback answers for hardware operations that a series class does not override.
 * Nothing here reaches the hardware or the data manager: status operations return
 * errorNotSupported, setters discard their argument and queries return constants. A setter
 * therefore has no effect on its getter until a series overrides both. Output parameters stay as
 * the caller left them, except the flag of the three LO lock checks. The five pure virtual
 * operations of the class have no fallback here.
 */
#include "devices/common/cHW.h"

namespace VYX_API {

// Takes the address of the manager, so the manager must outlive this object. The configuration
// file starts null and arrives later through SetConfigFile.
cHW::cHW(DataManagerBase& manager) : m_manager(&manager), m_configFile(nullptr) {}

// Deletes neither the manager nor the configuration file, as both belong to others.
cHW::~cHW() = default;

// A series class that does not override this reports failure here rather than passing for an
// initialised instrument.
ReturnStatus cHW::Initialize() {
  return errorNotSupported;
}

ReturnStatus cHW::LoadCalibrationOverrides() {
  return errorNotSupported;
}

void cHW::SetCalibrationConstants(CalibrationBaseConstants* constants) {}

// The structure is not cleared, so a caller that needs defined limits from an unsupported series
// has to fill it beforehand.
void cHW::GetInstrumentLimits(InstrumentLimits* out) {}

ReturnStatus cHW::SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) {
  return errorNotSupported;
}

ReturnStatus cHW::SetLO1Freq(double lo1) {
  return errorNotSupported;
}

ReturnStatus cHW::SetLO1Freq(double lo1, double cf, bool flag) {
  return errorNotSupported;
}

// The flag and the status differ on purpose of the contract: a caller that looks only at the flag
// carries on as if locked, while one that tests the status sees that no check took place. The
// timeout is ignored, so the call returns at once. The LO2 and LO1 clock checks below behave the
// same way.
ReturnStatus cHW::CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) {
  if (locked) *locked = true;
  return errorNotSupported;
}

ReturnStatus cHW::CheckLo2LockStatus(bool* locked, std::int32_t timeoutUsec) {
  if (locked) *locked = true;
  return errorNotSupported;
}

ReturnStatus cHW::CheckLo1ClockLockStatus(bool* locked, std::int32_t timeoutUsec) {
  if (locked) *locked = true;
  return errorNotSupported;
}

ReturnStatus cHW::SetReferenceLevel(double dBm) {
  return errorNotSupported;
}

// The output is not written, so the status must be tested before the value is used.
ReturnStatus cHW::GetCenterFreq(double* out) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTunedCenterFreq(double* out) {
  return errorNotSupported;
}

double cHW::GetTuningConstant() {
  return 0;
}

double cHW::GetTuningOffset() {
  return 0;
}

double cHW::GetReferenceFrequencyOverride() {
  return 0;
}

void cHW::SetReferenceFrequencyOverride(double hz) {}

double cHW::GetDigitalIFFreq() {
  return 0;
}

double cHW::GetLFPathCrossoverFreq() {
  return 0;
}

bool cHW::GetLFPathSelected() {
  return false;
}

// Neither the count nor the table pointer is written. With no status to test, a caller has to
// preset them, for example to 0 and null, to recognise that there is no table. GetBandTable works
// alike.
void cHW::GetFreqGridTable(std::int32_t* count, FreqGridRecord** table) {}

void cHW::GetBandTable(std::int32_t* count, BandRecord** table) {}

void cHW::SetFreqGridTable(const FreqGridRecord* table, std::int32_t count) {}

void cHW::SetBandTable(const BandRecord* table, std::int32_t count) {}

ReturnStatus cHW::GetCenterFreqSettings(double cf, FreqSettings* out) {
  return errorNotSupported;
}

void cHW::SetSignalPathMode(std::int32_t mode) {}

// Reports automatic selection whatever SetSignalPathMode was given.
std::int32_t cHW::GetSignalPathMode() {
  return SignalPathMode_Auto;
}

void cHW::SetFrameDescriptor(std::uint16_t descriptor) {}

bool cHW::IsRFPathDeselected() {
  return false;
}

void cHW::SetLoRfOutput(std::uint8_t value) {}

std::uint8_t cHW::GetLoRfOutput() {
  return 0;
}

ReturnStatus cHW::InitVNAFreqTable() {
  return errorNotSupported;
}

bool cHW::IsHighBandIndex(std::int32_t band) {
  return false;
}

void cHW::SetSweepTuningMode(bool on) {}

// The one switch query here that answers true; SetSweepTuningMode(false) does not change that in
// the base.
bool cHW::GetSweepTuningMode() {
  return true;
}

bool cHW::GetPreampEnable() {
  return false;
}

void cHW::SetPreampEnable(bool on) {}

bool cHW::GetNarrowFilterSelect() {
  return false;
}

void cHW::SetNarrowFilterSelect(bool on) {}

// A non-zero step, unlike the other numeric defaults, so dividing an attenuation by it stays
// defined: 10 dB gives 10 steps.
float cHW::GetAttenuatorStepSize() {
  return 1.0f;
}

double cHW::GetRFAttenuator() {
  return 0;
}

double cHW::GetRFAttenuatorSetting() {
  return 0;
}

void cHW::SetRFAttenuator(double dB) {}

bool cHW::GetAutoAttenuationMode() {
  return false;
}

void cHW::SetAutoAttenuationMode(bool on) {}

std::int32_t cHW::GetSignalPathOptimizationMode() {
  return 0;
}

void cHW::SetSignalPathOptimizationMode(std::int32_t mode) {}

ReturnStatus cHW::SetTgEnable(bool on) {
  return errorNotSupported;
}

bool cHW::GetTgEnable() {
  return false;
}

// Null stands for no tracking generator settings, so the result needs a test before it is
// dereferenced.
const TgSettings* cHW::GetTgSettings() {
  return nullptr;
}

ReturnStatus cHW::SetTgOutputLevelInternal(double dBm) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgOutputLevel(double dBm) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgOutputLevel(double* out) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgFreq(double hz) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgFreq(double* out) {
  return errorNotSupported;
}

double cHW::GetTgFreqResolution() {
  return 0;
}

void cHW::SetTgFreqResolution(double hz) {}

// Unlike the LO lock checks, this leaves the flag unwritten; a caller must preset it or rely on
// the status.
ReturnStatus cHW::CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgAttenuator(double* out) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgAttenuator(double dB) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgBridgeEnable(bool* out) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgBridgeEnable(bool on) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgBridgeSelect(TgBridgePath path) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgBridgeSelect(TgBridgePath* out) {
  return errorNotSupported;
}

void cHW::SetTgLevelCorrectionEnable(bool on) {}

bool cHW::GetTgLevelCorrectionEnable() {
  return false;
}

// -1 cannot be a table index, so it marks a frequency without a band; test it before indexing.
// GetVNABandIndex uses the same value.
std::int32_t cHW::GetBandIndex(double hz) {
  return -1;
}

// Start and stop stay unwritten and no status says so; preset both.
void cHW::GetBandRange(double hz, double* start, double* stop) {}

bool cHW::Is3GHzBoard() {
  return false;
}

bool cHW::GetTgInstalled() {
  return false;
}

bool cHW::GetMFCInstalled() {
  return false;
}

bool cHW::IsMFC18GHzModule() {
  return false;
}

bool cHW::GetGNSSInstalled() {
  return false;
}

double cHW::GetPathDelay(const FreqSettings* settings) {
  return 0;
}

double cHW::GetPathDelayWithOffset(const FreqSettings* settings) {
  return 0;
}

double cHW::GetPathDelayCorrected(const FreqSettings* settings) {
  return 0;
}

double cHW::GetTriggerPathDelay(const FreqSettings* settings) {
  return 0;
}

void cHW::SelectSpurFixBandPlan() {}

void cHW::SelectDefaultBandPlan() {}

ReturnStatus cHW::GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs) {
  return errorNotSupported;
}

ReturnStatus cHW::ValidateVNAFreqBandRange(DSPL::MatReal64& bands) {
  return errorNotSupported;
}

std::int32_t cHW::GetVNABandIndex(double hz) {
  return -1;
}

void cHW::SetForceSettingsUpdate(bool force) {}

ReturnStatus cHW::SetTgSweepPoint(double hz, TgBridgePath path) {
  return errorNotSupported;
}

ReturnStatus cHW::SetTgBridgeSequence(TgBridgePath path) {
  return errorNotSupported;
}

ReturnStatus cHW::GetTgLevelLimits(std::int32_t mode, TgLevelLimits* out) {
  return errorNotSupported;
}

// False means that no bandwidth was stored in the output.
bool cHW::GetVNAIFBandwidth(double hz, double* out) {
  return false;
}

ReturnStatus cHW::GetVNAFreqList(std::int32_t index, double* value, DSPL::VecReal64& freqs) {
  return errorNotSupported;
}

ReturnStatus cHW::GetVNABandEdgesInRange(double start, double stop, DSPL::VecReal64& edges) {
  return errorNotSupported;
}

// Returns a negative frequency rather than the unrounded input, so 1e9 gives -1.0 and the result
// must be checked before tuning with it.
double cHW::RoundToTgFreqResolution(double hz) {
  return -1.0;
}

}  // namespace VYX_API
