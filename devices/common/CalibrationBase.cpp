/*
 * Supplies the fallback behaviour of the calibration engine: it remembers five collaborators,
 * embeds one playback table and answers the virtual calls that a device series leaves alone. After
 * construction the only state used here is that table, whose address GetPlaybackCorrectionTable
 * hands out, so these fallbacks need no call order and reach no hardware. Control comes in through
 * the virtual table and returns at once with a status, a fixed value or nothing. Callers have to
 * test the status before they read an output argument, because a fallback leaves outputs as they
 * were.
 */
#include "devices/common/CalibrationBase.h"

namespace VYX_API {

// Takes references, so a caller has to have all five objects before it can build an engine, and
// stores their addresses without taking ownership. They must outlive every use that a derived
// class makes of the pointers. The initialisers follow the declaration order in the header, which
// is the order C++ runs them in whatever is written here. The body is empty on purpose of order
// too: a virtual call made at this point would reach the base version, since the derived part does
// not exist yet.
CalibrationBase::CalibrationBase(DataManagerBase& manager, RFControlBase& rfControl, cHW& hw,
                                 cUSBControlBase& usbControl, IQConsumerInterface& iqConsumer)
    : m_manager(&manager),
      m_rfControl(&rfControl),
      m_hw(&hw),
      m_usbControl(&usbControl),
      m_iqConsumer(&iqConsumer),
      m_playbackCorrection() {}

// Destroys the embedded playback table and leaves the five collaborators alone, as raw pointers
// have no destructor. Being the first virtual function that is neither pure nor inline, it is the
// key function under the Itanium C++ ABI, so on such platforms the class's virtual table is
// emitted with this source; moving the definition into the header would change that.
CalibrationBase::~CalibrationBase() = default;

// Returns no status, so a caller cannot tell from the call whether a series loaded anything; with
// this fallback nothing has been loaded.
void CalibrationBase::LoadNormalizationCache() {}

// Reports success but does not write *correctionEnabled. A caller that sets its byte to 0
// beforehand still reads 0 after noError, and one that sets it to 1 still reads 1, so the variable
// needs a defined value before the call.
ReturnStatus CalibrationBase::UpdateCorrectionState(std::uint8_t* correctionEnabled) {
  return noError;
}

// Null is the fallback's way of saying that there is no channel correction, and no status goes
// with it. Callers holding a base pointer have to test the result before they use it.
ChannelCorrectionBase* CalibrationBase::GetChannelCorrection() {
  return nullptr;
}

// Has no effect on what GetChannelCorrection returns here: that stays null before and after a
// selection.
void CalibrationBase::SelectChannelCorrection() {}

// Hands back the header constant, 4, whatever the hardware is set to. No status tells the caller
// that the number is a default and not a reading, so a series whose setting varies has to override
// this.
std::int32_t CalibrationBase::GetPreampSetting() {
  return kDefaultPreampSetting;
}

// Breaks the run of quiet fallbacks around it: this one fails, while the functions just before and
// after it do nothing or give a fixed value. Code that switches the source path first and then
// measures must stop on this status, since no path has been switched.
ReturnStatus CalibrationBase::SetCalibrationSourcePath(std::int32_t type) {
  return errorNotSupported;
}

void CalibrationBase::ReservedNoOp1(bool flag) {}

void CalibrationBase::SetLoRfOutputAll(bool flag) {}

// Stays false even after SetUseSingleCorrection(true), because the fallback setter drops its
// argument. A series that supports the option has to override both functions, or what is set will
// not be what is read back.
bool CalibrationBase::GetUseSingleCorrection() {
  return false;
}

void CalibrationBase::SetUseSingleCorrection(bool on) {}

// Gives out the address of the embedded member, so the result is never null, is the same on each
// call and stays valid only as long as this engine lives. The caller must not delete it. The
// pointer is not const: whatever is changed through it is seen by everyone else who asked for the
// table.
PlaybackCorrectionTable* CalibrationBase::GetPlaybackCorrectionTable() {
  return &m_playbackCorrection;
}

// From here to the end of the source each fallback has the same one-line body and differs only in
// its signature. The parameters are named but unused, which keeps their meaning visible; a float
// passed as dBm keeps the value it had before the call.
ReturnStatus CalibrationBase::GetAdcPeakPowerCorrected(float* dBm) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_GetAdcPeakPower(float* dBm) {
  return errorNotSupported;
}

// Has three outputs and one status for all of them. On failure none is written, so maxCode and
// minCode cannot be used to work out a range.
ReturnStatus CalibrationBase::CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode, std::int32_t* minCode) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_GetAdcPower(float* power) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::SetAdcCaptureLength(std::int32_t samples) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::SetCalibrationPathMode(std::int32_t mode) {
  return errorNotSupported;
}

// Takes its gain by value while GetRFPathGainNorm takes a pointer. Since nothing is stored here, a
// set followed by a get fails twice and leaves the caller's dB variable unchanged.
ReturnStatus CalibrationBase::SetRFPathGainNorm(double freq, float dB) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::GetRFPathGainNorm(double freq, float* dB) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::Get_CAL_Warmup(bool* on) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::Set_CAL_Warmup(bool on) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::SetTestStationVersion(const char* text) {
  return errorNotSupported;
}

// Returns before any alignment has started, so there is no partial result to undo and repeating
// the call gives the same status.
ReturnStatus CalibrationBase::RunAlignment() {
  return errorNotSupported;
}

// Supplies no default limit. If the caller starts with degC at 0 and ignores the status, it goes
// on with an upper limit of 0, and the same happens with GetAlignTempLimitLower; a temperature
// check built on the two would then compare against 0 at both ends.
ReturnStatus CalibrationBase::GetAlignTempLimitUpper(double* degC) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::GetAlignTempLimitLower(double* degC) {
  return errorNotSupported;
}

// The two minute counts behave like the temperature limits: a schedule has to come from a series
// that overrides them, as the fallback leaves *minutes untouched.
ReturnStatus CalibrationBase::GetMinutesForFirstAlignment(std::int32_t* minutes) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::GetMinutesForOtherAlignment(std::int32_t* minutes) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_MFC_StoreCSOData(const char* folder) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::AssembleCSOVNAData(const char* folder, const char* config, int bands, int attenColumns, bool commit) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_MFC_LoadConfig(const char* folder, int bands) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_MFC_CSOConvertCalData() {
  return errorNotSupported;
}

// Callers should settle the count before they ask for the three frequency arrays. When this fails
// the count is not written, so it must not be used to size a buffer or bound a loop.
ReturnStatus CalibrationBase::GetCalBandCount(std::int32_t* count) {
  return errorNotSupported;
}

// The double** form lets an implementation replace the caller's pointer, where a double* could
// only fill the caller's buffer. On this failure the pointer is unchanged: start it at nullptr, so
// that a missed status check does not lead to a read through an indeterminate address.
ReturnStatus CalibrationBase::GetCalBandStartFreqs(double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::GetCalBandEdges(double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::GetCalBandStopFreqs(double** freqs) {
  return errorNotSupported;
}

// The code is unsigned, so a negative int converts before the call: with a 32-bit unsigned, -1
// arrives as 4294967295. An implementation cannot see that the caller meant a negative number and
// can only apply an upper bound.
ReturnStatus CalibrationBase::CalLO1MFCVgaDac_SetDacCode(unsigned code) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCVgaDac_ReadPowerDetector(double* volts) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCVgaDac_SetPointCount(unsigned n) {
  return errorNotSupported;
}

// The parameter name gives the unit as MHz, while the other frequency parameters of this class are
// named without one. A caller that keeps its frequencies in Hz would pass 100 for 100000000.
ReturnStatus CalibrationBase::CalLO1MFCVgaDac_SetCalibData(unsigned index, double freqMHz, unsigned code) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCVgaDac_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_InitCalData(int standards, int frequencies, const double* freqs, void* info) {
  return errorNotSupported;
}

// Both arguments are plain int, so swapping band and standard compiles without a complaint. The
// compiler gives no help with the order in this family, and callers have to follow the parameter
// names.
ReturnStatus CalibrationBase::CAL_VNA_OnePort_MeasureBand(int band, int standard) {
  return errorNotSupported;
}

// The three void pointers switch off type checking between caller and series: any object pointer
// converts to them silently, and the override has to cast back to exactly the type that was
// passed. The fallback neither casts nor reads them, so null is as good as any other value here.
ReturnStatus CalibrationBase::CAL_VNA_OnePort_SetStandardData(int a, int b, int c, void* p1, void* p2, void* p3) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetErrorTerms(int band, DSPL::VecReal64* freqs, DSPL::MatReal64* e00, DSPL::MatReal64* e11, DSPL::MatReal64* e10e01) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetStandardData(int a, int b, void* p1, void* p2, void* p3, void* p4) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetCalFreqs(int* count, double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetStandardArrays(int a, int b, int* count, double** p1, double** p2, double** p3, double** p4) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_SetupBand(int band) {
  return errorNotSupported;
}

// The output record comes before the index here, whereas CAL_VNA_OnePort_GetLimit puts its output
// last. Note also that CAL_VNA_OnePort_GetCalibrationInfo is a separate slot with a similar name
// and no index.
ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetCalInfo(void* info, int index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_Calibrate(int command, double a, double b, double c, double d) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetLimit(bool flag, int* limit) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_SetFrequency(double freq) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_MeasureDUT(void* p1, void* p2) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_VNA_OnePort_GetCalibrationInfo(void* info) {
  return errorNotSupported;
}

// A failure says nothing about the standard: *measured keeps its old value, so an uninitialised
// bool must not be tested afterwards.
ReturnStatus CalibrationBase::CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int standard) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRefOsc_SetDAC(std::int32_t code) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRefOsc_GetDAC(std::int32_t* code) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRefOsc_GetCalibData(double* degC) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRefOsc_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRefOsc_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_LO1VCO_DeriveTuningTable() {
  return errorNotSupported;
}

// Here settings is a single pointer, unlike the double** outputs elsewhere, so an implementation
// can only write into memory the caller provides. No separate capacity is passed, which leaves the
// buffer size to be agreed between the caller and the series.
ReturnStatus CalibrationBase::CalLO1Vco_GetTable(std::int32_t* count, std::uint8_t* settings) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Vco_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Vco_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CAL_TGVCO_DeriveTuningTable() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGVco_GetTable(std::int32_t* count, std::uint8_t* settings) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGVco_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGVco_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_InitCalibData(std::int32_t type, bool preamp, std::int32_t rows, std::int32_t cols, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_SetupHw(std::int32_t type, std::int32_t index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_GetSettingValue(std::int32_t type, std::int32_t index, float* value) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count, const float* gains, const double* temps) {
  return errorNotSupported;
}

// Gives back one array more than CalLFPathGain_SetCalibData accepts: gains and temps appear in
// both, while freqs goes in through CalLFPathGain_InitCalibData. All four outputs stay as they
// were on failure.
ReturnStatus CalibrationBase::CalLFPathGain_GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGain_ReadFromDevice() {
  return errorNotSupported;
}

// Despite its name this is not treated like ReservedNoOp1, which returns void and is silent: here
// the caller receives a failure status.
ReturnStatus CalibrationBase::ReservedNoOp2(void* data) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalGP_AlignCW(bool preamp, float* dB) {
  return errorNotSupported;
}

// Opens the first of three attenuator families with the same seven signatures, in the order 1 dB,
// 20 dB, 10 dB. The order is not ascending, so the slot of a 10 dB function is the 1 dB slot plus
// 14, for example 83 + 14 = 97 for SetupHw.
ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_SetupHw(std::int32_t index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF1dBAtten_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_SetupHw(std::int32_t index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF20dBAtten_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_SetupHw(std::int32_t index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_GetSettingValue(std::int32_t index, float* value) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRF10dBAtten_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaNorm_Store() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaNorm_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaNorm_GetCalibData(std::int32_t* count, float** values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaNorm_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaNorm_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFAttenNorm_Store() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFAttenNorm_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFAttenNorm_GetCalibData(std::int32_t* count, float** values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFAttenNorm_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFAttenNorm_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanResp_SetupHw(std::int32_t index) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin, double step, std::int32_t bins, const float* response) {
  return errorNotSupported;
}

// Is not a mirror of CalIFChanResp_SetCalibData: it has two further outputs, tuningOffset and
// lo1HighSide, which the setter does not accept. A series has to obtain those two in some other
// way.
ReturnStatus CalibrationBase::CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin, double* step, std::int32_t* bins, float** response, double* tuningOffset, bool* lo1HighSide) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanResp_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanResp_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFChanResp_GetPointCount(std::int32_t* count) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFChanResp_GetFreqs(double** freqs) {
  return errorNotSupported;
}

// Each count stands directly before its own array, m before ifOffsets and k before rfFreqs. Both
// arrays are const double*, so exchanging the two pairs compiles and only the parameter names show
// the intended order.
ReturnStatus CalibrationBase::CalRFChanResp_InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets, std::int32_t k, const double* rfFreqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFChanResp_SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFChanResp_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFChanResp_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_InitCalibData(std::int32_t count) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_SetupHw(bool preamp, bool zeroRfAtten) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_GetInternalLevel(float* dBm) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_GetCalibData(std::int32_t index, double* freq, float* pm, float* cal, float* align) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_SetCalibData(std::int32_t index, double freq, float dB, std::int32_t a, std::int32_t b) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNorm_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormBexel_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalPRBSNorm_Measure() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalPRBSNorm_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalPRBSNorm_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalPRBSNorm_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalPRBSNormBexel_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::NormHDR_PRBSBexel_Run() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalHighPhase_Measure() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalHighPhase_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalHighPhase_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalHighPhase_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalHighPhase_SetValue(double centre) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_InitCalibData(std::int32_t n, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_SetupHw() {
  return errorNotSupported;
}

// By its signature this is the reading side of CalTGFlatness_SetCalibData: count, freqs, pwr,
// dac1, dac2 and refPower match one for one. CalTGFlatness_GetCalibData instead pairs with
// CalTGFlatness_SetPowerTable, both being keyed by type.
ReturnStatus CalibrationBase::CalTGFlatness_GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr, std::int32_t** dac1, std::int32_t** dac2, float* refPower) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_SetCalibData(std::int32_t count, const double* freqs, const std::int32_t* pwr, const std::int32_t* dac1, const std::int32_t* dac2, float refPower) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_GetCalibData(std::int32_t type, std::int32_t* count, std::int32_t** values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_SetPowerTable(std::int32_t type, std::int32_t count, const std::int32_t* values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTGFlatness_ReadFromDevice() {
  return errorNotSupported;
}

// The argument is 16 bits wide and conversion happens before the call: an int of 70000 arrives as
// 70000 - 65536 = 4464. A range check therefore belongs in the caller, where the full value still
// exists.
ReturnStatus CalibrationBase::CalTG_SetLevelDAC(std::uint16_t code) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTG_SetLOOutputPower(std::int32_t level) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalTG_SetAttenuator(std::int32_t dB) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Level_ReplaceLowBandEntries() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Level_SetOutputPower(double freq, std::int32_t powerCode, std::int32_t outIsel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Level_SetCalibData(std::int32_t n, const double* freqs, const std::int32_t* powerCodes, const std::int32_t* currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Level_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes, std::int32_t** currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1Level_GetOutputLevel(double freq, std::int32_t* powerCode, std::int32_t* currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCLevel_SetOutputPower(double freq, std::int32_t powerCode, std::int32_t currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCLevel_SetCalibData(std::int32_t n, const double* freqs, const std::int32_t* powerCodes, const std::int32_t* currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCLevel_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes, std::int32_t** currentSel) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1MFCLevel_GetOutputLevel(double freq, std::int32_t* powerCode, std::int32_t* currentSel) {
  return errorNotSupported;
}

// Since path is a std::string, a caller passing a char pointer builds the string first; a null
// pointer there is undefined behaviour before this body is reached, so the status cannot report
// it.
ReturnStatus CalibrationBase::CalLO1VcoFreqOverride_ImportCSV(std::string path) {
  return errorNotSupported;  // the path, taken by value, is released on return
}

ReturnStatus CalibrationBase::CalLO1VcoFreqOverride_ExportCSV(std::string path) {
  return errorNotSupported;  // the path, taken by value, is released on return
}

ReturnStatus CalibrationBase::CalLO1VcoFreqOverride_GetCount(std::int32_t* count) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLO1VcoFreqOverride_GetEntry(std::int32_t index, double* core, double* ref, double* range, std::int32_t* offset) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::MeasureADCHeadroom() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_Run(unsigned* code, double unused1, double unused2) {
  return errorNotSupported;
}

// All five parameters are inputs by type, values and pointers to const, although the name begins
// its last part with Get. There is no argument through which settings could be returned.
ReturnStatus CalibrationBase::CalLFPathGainOrlin_GetHWSettings(std::int32_t settings, std::int32_t ranges, const std::int32_t* rangeIds, std::int32_t freqCount, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_SetupHw(std::int32_t point) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_GetPoint(std::int32_t point, float* setting) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_InitCalibData(std::int32_t count, const float* gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_SetCalibData(std::int32_t rangeId, std::int32_t count, const float* gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_GetCalibData(std::int32_t* count, float** gains) {
  return errorNotSupported;
}

// Both arguments are pointers to non-const, the shape that the reading functions use for a count
// and an array. The counterpart of CalLFPathGainOrlin_GetCalibDataEx by its leading arguments is
// CalLFPathGainOrlin_SetCalibData, with rangeId, count and gains.
ReturnStatus CalibrationBase::CalLFPathGainOrlin_SetCalibDataEx(std::int32_t* rows, std::int32_t** ids) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_GetCalibDataEx(std::int32_t rangeId, std::int32_t* count, float** gains, double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalLFPathGainOrlin_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_SetupHw(std::int32_t point) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_GetPoint(std::int32_t point, float* setting) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_InitCalibData(std::int32_t count) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_SetCalibData(std::int32_t count, const float* gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_GetCalibData(std::int32_t* count, float** gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPIFVgaOrlin_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_SetupHw(std::int32_t point) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_GetPoint(std::int32_t point, float* setting) {
  return errorNotSupported;
}

// Takes a frequency count and a const array, the same shape as CalRFSPGainOrlin_InitCalibData, and
// has no output. Data is read through CalRFSPRFAttenOrlin_GetTable.
ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_GetCalibData(std::int32_t freqCount, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_SetCalibData(std::int32_t setting, std::int32_t count, const float* gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_GetTable(std::int32_t setting, std::int32_t* count, float** gains, double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPRFAttenOrlin_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_SetupHw(std::int32_t combination) {
  return errorNotSupported;
}

// The level is a pointer to non-const float and no count goes with it, so it stands for one value
// that an override may write. Arrays of gains for a combination go through
// CalRFSPGainOrlin_SetCalibDataEx.
ReturnStatus CalibrationBase::CalRFSPGainOrlin_SetCalibData(std::int32_t combination, float* level) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_InitCalibData(std::int32_t count, const double* freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_GetTable(float* level) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_SetCalibDataEx(std::int32_t combination, std::int32_t count, const float* gains) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_GetCalibData(std::int32_t combination, std::int32_t* count, float** gains, double** freqs) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainOrlin_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormOrlin_Measure() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormOrlin_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs, float** data) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalRFSPGainNormOrlin_ReadFromDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanRespNormOrlin_Normalize() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanRespNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs, float** values) {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanRespNormOrlin_WriteToDevice() {
  return errorNotSupported;
}

ReturnStatus CalibrationBase::CalIFChanRespNormOrlin_ReadFromDevice() {
  return errorNotSupported;
}

// Takes no arguments and gives only a status, so the caller learns no more than that the run was
// refused.
ReturnStatus CalibrationBase::NormDataOrlin_Run() {
  return errorNotSupported;
}

// Two integers and two doubles are passed by value, so a result can come back only through the
// status. An int given for value1 converts to double silently, which hides arguments written in a
// different order.
ReturnStatus CalibrationBase::RunCalibrationSelfTest(std::int32_t test, std::int32_t arg, double value1, double value2) {
  return errorNotSupported;
}
}  // namespace VYX_API
