/*
 * Defines the interface that both sides compile against: callers hold a base pointer, and the
 * virtual table takes each call to the series' override or else to the fallback in the source. A
 * derived class hands five collaborators to the constructor and later reaches them, together with
 * the embedded playback table, through the protected members. Slots 3 to 5 are pure, so a series
 * has to implement those three before it can be instantiated. Slots of one procedure share a name
 * prefix, and the base enforces no order among them; where an order is needed, the override has to
 * keep it.
 */
#pragma once
// The alignment and calibration engine of a device family (cCalibrationBexel,
// cCalibrationOrlin): 214 virtual operations through which the interface
// library runs the alignment, obtains the channel correction and reads the
// calibration-constants container, and through which factory software drives
// every calibration procedure. The slot order (comments) is a fixed contract
// between the interface library and both device libraries. Every slot that a
// series does not override answers 9901 "Command is not supported by this
// instrument." without touching its arguments, except the few that do nothing
// or answer a fixed value (slots 1, 2, 6-8, 10-14).
//
// Arguments named a, b, ... and untyped pointers (void*) are slots whose
// argument records belong to one series' implementation.

#include <cstdint>
#include <string>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DsplForward.h"
#include "devices/common/PlaybackCorrectionTable.h"

namespace VYX_API {

// A declaration is enough here because slot 3 only returns a pointer. The full definition is
// needed where a caller dereferences that pointer, and where an override narrows the return type
// to a derived class, since C++ must then see that the two types are related.
class CalibrationBaseConstants;
// Keep the keyword class in these declarations in step with the definitions: Microsoft's ABI
// encodes class and struct differently in decorated names, so a mismatch can end in an unresolved
// symbol at link time.
class ChannelCorrectionBase;
// This and the four declarations after it serve the constructor's references and the protected
// pointers. Since only addresses are stored, a change inside one of these classes does not alter
// the layout of the engine or force users of this header to see their definitions.
class DataManagerBase;
class IQConsumerInterface;
class RFControlBase;
class cHW;
class cUSBControlBase;

// The class is abstract and is meant to be held through a pointer or reference. An override must
// match the parameter types exactly: if std::int32_t is written where the slot has unsigned, the
// result is a new function that hides the slot, and calls through the base still reach the
// fallback and its failure status. Writing override on each function in a series turns that
// mistake into a compile error. Default behaviour is not chained either: an override replaces the
// fallback completely, which loses nothing, because the fallbacks change no state.
class CalibrationBase {
 public:
  // Counts the numbered slots from 0 to 213, with the destructor as slot 0, hence 213 + 1 = 214.
  // It is written by hand and not derived from the declarations, so adding a slot 214 at the end
  // means raising it to 215. Inserting one at 100 would instead renumber the 114 slots from 100 to
  // 213. The numbers count declarations: the Itanium C++ ABI gives a virtual destructor two table
  // entries, so there the raw table index of a later function is one higher than its slot number.
  static constexpr int kSlotCount = 214;
  // Returned by the fallback GetPreampSetting, so changing it changes the answer of each series
  // that does not override slot 8. The value is a compile-time constant and may be used in
  // constant expressions. Before C++17, binding it to a reference, as std::min does, also requires
  // a definition outside the class; returning it by value, as the source does, does not.
  static constexpr std::int32_t kDefaultPreampSetting = 4;

  // Only a derived class can use this, from its initialiser list, because the pure slots rule out
  // a plain CalibrationBase object. References make all five arguments mandatory, yet they say
  // nothing about lifetime: the engine keeps the addresses, so passing a local object that ends
  // before the engine leaves a dangling pointer behind. The base part is built before the derived
  // members, so a collaborator that is itself a member of the derived class may be passed by
  // address here but not used until its own construction is done.
  CalibrationBase(DataManagerBase& manager, RFControlBase& rfControl, cHW& hw,
                  cUSBControlBase& usbControl, IQConsumerInterface& iqConsumer);
  // A copy would point at the same hardware and manager objects while carrying its own separate
  // playback table, so two engines could disagree about corrections for one device. Deleting the
  // copy also rules out slicing, where only the base part of a series' engine would be copied.
  // Because a copy operation is declared, no move constructor is generated either: an engine
  // cannot be returned from a named local or stored by value in a std::vector that grows, and has
  // to be passed on by pointer or reference.
  CalibrationBase(const CalibrationBase&) = delete;
  // Assignment would redirect the five pointers of a live engine and overwrite its playback table,
  // although callers may already hold that table's address. A derived class inherits the
  // restriction: its implicit assignment operator is deleted as well.
  CalibrationBase& operator=(const CalibrationBase&) = delete;

  /*   0 */ virtual ~CalibrationBase();
  /*   1 */ virtual void LoadNormalizationCache();
  /*   2 */ virtual ReturnStatus UpdateCorrectionState(std::uint8_t* correctionEnabled);
  /*   3 */ virtual CalibrationBaseConstants* GetCalibrationConstants() = 0;
  /*   4 */ virtual ReturnStatus UpdateAllChannelCorrections() = 0;
  /*   5 */ virtual ReturnStatus SetAllChannelCorrectionsExternalGain(double gainDb) = 0;
  /*   6 */ virtual ChannelCorrectionBase* GetChannelCorrection();
  /*   7 */ virtual void SelectChannelCorrection();
  /*   8 */ virtual std::int32_t GetPreampSetting();
  /*   9 */ virtual ReturnStatus SetCalibrationSourcePath(std::int32_t type);
  /*  10 */ virtual void ReservedNoOp1(bool flag);
  /*  11 */ virtual void SetLoRfOutputAll(bool flag);
  /*  12 */ virtual bool GetUseSingleCorrection();
  /*  13 */ virtual void SetUseSingleCorrection(bool on);
  /*  14 */ virtual PlaybackCorrectionTable* GetPlaybackCorrectionTable();
  /*  15 */ virtual ReturnStatus GetAdcPeakPowerCorrected(float* dBm);
  /*  16 */ virtual ReturnStatus CalGP_GetAdcPeakPower(float* dBm);
  /*  17 */ virtual ReturnStatus CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode, std::int32_t* minCode);
  /*  18 */ virtual ReturnStatus CalGP_GetAdcPower(float* power);
  /*  19 */ virtual ReturnStatus SetAdcCaptureLength(std::int32_t samples);
  /*  20 */ virtual ReturnStatus SetCalibrationPathMode(std::int32_t mode);
  /*  21 */ virtual ReturnStatus SetRFPathGainNorm(double freq, float dB);
  /*  22 */ virtual ReturnStatus GetRFPathGainNorm(double freq, float* dB);
  /*  23 */ virtual ReturnStatus Get_CAL_Warmup(bool* on);
  /*  24 */ virtual ReturnStatus Set_CAL_Warmup(bool on);
  /*  25 */ virtual ReturnStatus SetTestStationVersion(const char* text);
  /*  26 */ virtual ReturnStatus RunAlignment();
  /*  27 */ virtual ReturnStatus GetAlignTempLimitUpper(double* degC);
  /*  28 */ virtual ReturnStatus GetAlignTempLimitLower(double* degC);
  /*  29 */ virtual ReturnStatus GetMinutesForFirstAlignment(std::int32_t* minutes);
  /*  30 */ virtual ReturnStatus GetMinutesForOtherAlignment(std::int32_t* minutes);
  /*  31 */ virtual ReturnStatus CalGP_MFC_StoreCSOData(const char* folder);
  /*  32 */ virtual ReturnStatus AssembleCSOVNAData(const char* folder, const char* config, int bands, int attenColumns, bool commit);
  /*  33 */ virtual ReturnStatus CalGP_MFC_LoadConfig(const char* folder, int bands);
  /*  34 */ virtual ReturnStatus CalGP_MFC_CSOConvertCalData();
  /*  35 */ virtual ReturnStatus GetCalBandCount(std::int32_t* count);
  /*  36 */ virtual ReturnStatus GetCalBandStartFreqs(double** freqs);
  /*  37 */ virtual ReturnStatus GetCalBandEdges(double** freqs);
  /*  38 */ virtual ReturnStatus GetCalBandStopFreqs(double** freqs);
  /*  39 */ virtual ReturnStatus CalLO1MFCVgaDac_SetDacCode(unsigned code);
  /*  40 */ virtual ReturnStatus CalLO1MFCVgaDac_ReadPowerDetector(double* volts);
  /*  41 */ virtual ReturnStatus CalLO1MFCVgaDac_SetPointCount(unsigned n);
  /*  42 */ virtual ReturnStatus CalLO1MFCVgaDac_SetCalibData(unsigned index, double freqMHz, unsigned code);
  /*  43 */ virtual ReturnStatus CalLO1MFCVgaDac_WriteToDevice();
  /*  44 */ virtual ReturnStatus CAL_VNA_OnePort_InitCalData(int standards, int frequencies, const double* freqs, void* info);
  /*  45 */ virtual ReturnStatus CAL_VNA_OnePort_MeasureBand(int band, int standard);
  /*  46 */ virtual ReturnStatus CAL_VNA_OnePort_SetStandardData(int a, int b, int c, void* p1, void* p2, void* p3);
  /*  47 */ virtual ReturnStatus CAL_VNA_OnePort_GetErrorTerms(int band, DSPL::VecReal64* freqs, DSPL::MatReal64* e00, DSPL::MatReal64* e11, DSPL::MatReal64* e10e01);
  /*  48 */ virtual ReturnStatus CAL_VNA_OnePort_GetStandardData(int a, int b, void* p1, void* p2, void* p3, void* p4);
  /*  49 */ virtual ReturnStatus CAL_VNA_OnePort_GetCalFreqs(int* count, double** freqs);
  /*  50 */ virtual ReturnStatus CAL_VNA_OnePort_GetStandardArrays(int a, int b, int* count, double** p1, double** p2, double** p3, double** p4);
  /*  51 */ virtual ReturnStatus CAL_VNA_OnePort_SetupBand(int band);
  /*  52 */ virtual ReturnStatus CAL_VNA_OnePort_GetCalInfo(void* info, int index);
  /*  53 */ virtual ReturnStatus CAL_VNA_OnePort_Calibrate(int command, double a, double b, double c, double d);
  /*  54 */ virtual ReturnStatus CAL_VNA_OnePort_GetLimit(bool flag, int* limit);
  /*  55 */ virtual ReturnStatus CAL_VNA_OnePort_WriteToDevice();
  /*  56 */ virtual ReturnStatus CAL_VNA_OnePort_ReadFromDevice();
  /*  57 */ virtual ReturnStatus CAL_VNA_OnePort_SetFrequency(double freq);
  /*  58 */ virtual ReturnStatus CAL_VNA_OnePort_MeasureDUT(void* p1, void* p2);
  /*  59 */ virtual ReturnStatus CAL_VNA_OnePort_GetCalibrationInfo(void* info);
  /*  60 */ virtual ReturnStatus CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int standard);
  /*  61 */ virtual ReturnStatus CalRefOsc_SetDAC(std::int32_t code);
  /*  62 */ virtual ReturnStatus CalRefOsc_GetDAC(std::int32_t* code);
  /*  63 */ virtual ReturnStatus CalRefOsc_GetCalibData(double* degC);
  /*  64 */ virtual ReturnStatus CalRefOsc_WriteToDevice();
  /*  65 */ virtual ReturnStatus CalRefOsc_ReadFromDevice();
  /*  66 */ virtual ReturnStatus CAL_LO1VCO_DeriveTuningTable();
  /*  67 */ virtual ReturnStatus CalLO1Vco_GetTable(std::int32_t* count, std::uint8_t* settings);
  /*  68 */ virtual ReturnStatus CalLO1Vco_WriteToDevice();
  /*  69 */ virtual ReturnStatus CalLO1Vco_ReadFromDevice();
  /*  70 */ virtual ReturnStatus CAL_TGVCO_DeriveTuningTable();
  /*  71 */ virtual ReturnStatus CalTGVco_GetTable(std::int32_t* count, std::uint8_t* settings);
  /*  72 */ virtual ReturnStatus CalTGVco_WriteToDevice();
  /*  73 */ virtual ReturnStatus CalTGVco_ReadFromDevice();
  /*  74 */ virtual ReturnStatus CalLFPathGain_InitCalibData(std::int32_t type, bool preamp, std::int32_t rows, std::int32_t cols, const double* freqs);
  /*  75 */ virtual ReturnStatus CalLFPathGain_SetupHw(std::int32_t type, std::int32_t index);
  /*  76 */ virtual ReturnStatus CalLFPathGain_GetSettingValue(std::int32_t type, std::int32_t index, float* value);
  /*  77 */ virtual ReturnStatus CalLFPathGain_SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count, const float* gains, const double* temps);
  /*  78 */ virtual ReturnStatus CalLFPathGain_GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count, float** gains, double** freqs, double** temps);
  /*  79 */ virtual ReturnStatus CalLFPathGain_WriteToDevice();
  /*  80 */ virtual ReturnStatus CalLFPathGain_ReadFromDevice();
  /*  81 */ virtual ReturnStatus ReservedNoOp2(void* data);
  /*  82 */ virtual ReturnStatus CalGP_AlignCW(bool preamp, float* dB);
  /*  83 */ virtual ReturnStatus CalRFSPRF1dBAtten_SetupHw(std::int32_t index);
  /*  84 */ virtual ReturnStatus CalRFSPRF1dBAtten_GetSettingValue(std::int32_t index, float* value);
  /*  85 */ virtual ReturnStatus CalRFSPRF1dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs);
  /*  86 */ virtual ReturnStatus CalRFSPRF1dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps);
  /*  87 */ virtual ReturnStatus CalRFSPRF1dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps);
  /*  88 */ virtual ReturnStatus CalRFSPRF1dBAtten_WriteToDevice();
  /*  89 */ virtual ReturnStatus CalRFSPRF1dBAtten_ReadFromDevice();
  /*  90 */ virtual ReturnStatus CalRFSPRF20dBAtten_SetupHw(std::int32_t index);
  /*  91 */ virtual ReturnStatus CalRFSPRF20dBAtten_GetSettingValue(std::int32_t index, float* value);
  /*  92 */ virtual ReturnStatus CalRFSPRF20dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs);
  /*  93 */ virtual ReturnStatus CalRFSPRF20dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps);
  /*  94 */ virtual ReturnStatus CalRFSPRF20dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps);
  /*  95 */ virtual ReturnStatus CalRFSPRF20dBAtten_WriteToDevice();
  /*  96 */ virtual ReturnStatus CalRFSPRF20dBAtten_ReadFromDevice();
  /*  97 */ virtual ReturnStatus CalRFSPRF10dBAtten_SetupHw(std::int32_t index);
  /*  98 */ virtual ReturnStatus CalRFSPRF10dBAtten_GetSettingValue(std::int32_t index, float* value);
  /*  99 */ virtual ReturnStatus CalRFSPRF10dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs);
  /* 100 */ virtual ReturnStatus CalRFSPRF10dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains, const double* temps);
  /* 101 */ virtual ReturnStatus CalRFSPRF10dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains, double** freqs, double** temps);
  /* 102 */ virtual ReturnStatus CalRFSPRF10dBAtten_WriteToDevice();
  /* 103 */ virtual ReturnStatus CalRFSPRF10dBAtten_ReadFromDevice();
  /* 104 */ virtual ReturnStatus CalRFSPIFVgaNorm_Store();
  /* 105 */ virtual ReturnStatus CalRFSPIFVgaNorm_Normalize();
  /* 106 */ virtual ReturnStatus CalRFSPIFVgaNorm_GetCalibData(std::int32_t* count, float** values);
  /* 107 */ virtual ReturnStatus CalRFSPIFVgaNorm_WriteToDevice();
  /* 108 */ virtual ReturnStatus CalRFSPIFVgaNorm_ReadFromDevice();
  /* 109 */ virtual ReturnStatus CalRFSPIFAttenNorm_Store();
  /* 110 */ virtual ReturnStatus CalRFSPIFAttenNorm_Normalize();
  /* 111 */ virtual ReturnStatus CalRFSPIFAttenNorm_GetCalibData(std::int32_t* count, float** values);
  /* 112 */ virtual ReturnStatus CalRFSPIFAttenNorm_WriteToDevice();
  /* 113 */ virtual ReturnStatus CalRFSPIFAttenNorm_ReadFromDevice();
  /* 114 */ virtual ReturnStatus CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins);
  /* 115 */ virtual ReturnStatus CalIFChanResp_SetupHw(std::int32_t index);
  /* 116 */ virtual ReturnStatus CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin, double step, std::int32_t bins, const float* response);
  /* 117 */ virtual ReturnStatus CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin, double* step, std::int32_t* bins, float** response, double* tuningOffset, bool* lo1HighSide);
  /* 118 */ virtual ReturnStatus CalIFChanResp_WriteToDevice();
  /* 119 */ virtual ReturnStatus CalIFChanResp_ReadFromDevice();
  /* 120 */ virtual ReturnStatus CalRFChanResp_GetPointCount(std::int32_t* count);
  /* 121 */ virtual ReturnStatus CalRFChanResp_GetFreqs(double** freqs);
  /* 122 */ virtual ReturnStatus CalRFChanResp_InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets, std::int32_t k, const double* rfFreqs);
  /* 123 */ virtual ReturnStatus CalRFChanResp_SetCalibData(std::int32_t rfIndex, std::int32_t count, const float* values);
  /* 124 */ virtual ReturnStatus CalRFChanResp_WriteToDevice();
  /* 125 */ virtual ReturnStatus CalRFChanResp_ReadFromDevice();
  /* 126 */ virtual ReturnStatus CalRFSPGainNorm_InitCalibData(std::int32_t count);
  /* 127 */ virtual ReturnStatus CalRFSPGainNorm_SetupHw(bool preamp, bool zeroRfAtten);
  /* 128 */ virtual ReturnStatus CalRFSPGainNorm_GetInternalLevel(float* dBm);
  /* 129 */ virtual ReturnStatus CalRFSPGainNorm_GetCalibData(std::int32_t index, double* freq, float* pm, float* cal, float* align);
  /* 130 */ virtual ReturnStatus CalRFSPGainNorm_SetCalibData(std::int32_t index, double freq, float dB, std::int32_t a, std::int32_t b);
  /* 131 */ virtual ReturnStatus CalRFSPGainNorm_WriteToDevice();
  /* 132 */ virtual ReturnStatus CalRFSPGainNorm_ReadFromDevice();
  /* 133 */ virtual ReturnStatus CalRFSPGainNormBexel_Normalize();
  /* 134 */ virtual ReturnStatus CalPRBSNorm_Measure();
  /* 135 */ virtual ReturnStatus CalPRBSNorm_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase);
  /* 136 */ virtual ReturnStatus CalPRBSNorm_WriteToDevice();
  /* 137 */ virtual ReturnStatus CalPRBSNorm_ReadFromDevice();
  /* 138 */ virtual ReturnStatus CalPRBSNormBexel_Normalize();
  /* 139 */ virtual ReturnStatus NormHDR_PRBSBexel_Run();
  /* 140 */ virtual ReturnStatus CalHighPhase_Measure();
  /* 141 */ virtual ReturnStatus CalHighPhase_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs, float** magnitude, float** phase);
  /* 142 */ virtual ReturnStatus CalHighPhase_WriteToDevice();
  /* 143 */ virtual ReturnStatus CalHighPhase_ReadFromDevice();
  /* 144 */ virtual ReturnStatus CalHighPhase_SetValue(double centre);
  /* 145 */ virtual ReturnStatus CalTGFlatness_InitCalibData(std::int32_t n, const double* freqs);
  /* 146 */ virtual ReturnStatus CalTGFlatness_SetupHw();
  /* 147 */ virtual ReturnStatus CalTGFlatness_GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr, std::int32_t** dac1, std::int32_t** dac2, float* refPower);
  /* 148 */ virtual ReturnStatus CalTGFlatness_SetCalibData(std::int32_t count, const double* freqs, const std::int32_t* pwr, const std::int32_t* dac1, const std::int32_t* dac2, float refPower);
  /* 149 */ virtual ReturnStatus CalTGFlatness_GetCalibData(std::int32_t type, std::int32_t* count, std::int32_t** values);
  /* 150 */ virtual ReturnStatus CalTGFlatness_SetPowerTable(std::int32_t type, std::int32_t count, const std::int32_t* values);
  /* 151 */ virtual ReturnStatus CalTGFlatness_WriteToDevice();
  /* 152 */ virtual ReturnStatus CalTGFlatness_ReadFromDevice();
  /* 153 */ virtual ReturnStatus CalTG_SetLevelDAC(std::uint16_t code);
  /* 154 */ virtual ReturnStatus CalTG_SetLOOutputPower(std::int32_t level);
  /* 155 */ virtual ReturnStatus CalTG_SetAttenuator(std::int32_t dB);
  /* 156 */ virtual ReturnStatus CalLO1Level_ReplaceLowBandEntries();
  /* 157 */ virtual ReturnStatus CalLO1Level_SetOutputPower(double freq, std::int32_t powerCode, std::int32_t outIsel);
  /* 158 */ virtual ReturnStatus CalLO1Level_SetCalibData(std::int32_t n, const double* freqs, const std::int32_t* powerCodes, const std::int32_t* currentSel);
  /* 159 */ virtual ReturnStatus CalLO1Level_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes, std::int32_t** currentSel);
  /* 160 */ virtual ReturnStatus CalLO1Level_GetOutputLevel(double freq, std::int32_t* powerCode, std::int32_t* currentSel);
  /* 161 */ virtual ReturnStatus CalLO1MFCLevel_SetOutputPower(double freq, std::int32_t powerCode, std::int32_t currentSel);
  /* 162 */ virtual ReturnStatus CalLO1MFCLevel_SetCalibData(std::int32_t n, const double* freqs, const std::int32_t* powerCodes, const std::int32_t* currentSel);
  /* 163 */ virtual ReturnStatus CalLO1MFCLevel_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes, std::int32_t** currentSel);
  /* 164 */ virtual ReturnStatus CalLO1MFCLevel_GetOutputLevel(double freq, std::int32_t* powerCode, std::int32_t* currentSel);
  /* 165 */ virtual ReturnStatus CalLO1VcoFreqOverride_ImportCSV(std::string path);
  /* 166 */ virtual ReturnStatus CalLO1VcoFreqOverride_ExportCSV(std::string path);
  /* 167 */ virtual ReturnStatus CalLO1VcoFreqOverride_GetCount(std::int32_t* count);
  /* 168 */ virtual ReturnStatus CalLO1VcoFreqOverride_GetEntry(std::int32_t index, double* core, double* ref, double* range, std::int32_t* offset);
  /* 169 */ virtual ReturnStatus MeasureADCHeadroom();
  /* 170 */ virtual ReturnStatus CalLFPathGainOrlin_Run(unsigned* code, double unused1, double unused2);
  /* 171 */ virtual ReturnStatus CalLFPathGainOrlin_GetHWSettings(std::int32_t settings, std::int32_t ranges, const std::int32_t* rangeIds, std::int32_t freqCount, const double* freqs);
  /* 172 */ virtual ReturnStatus CalLFPathGainOrlin_SetupHw(std::int32_t point);
  /* 173 */ virtual ReturnStatus CalLFPathGainOrlin_GetPoint(std::int32_t point, float* setting);
  /* 174 */ virtual ReturnStatus CalLFPathGainOrlin_InitCalibData(std::int32_t count, const float* gains);
  /* 175 */ virtual ReturnStatus CalLFPathGainOrlin_SetCalibData(std::int32_t rangeId, std::int32_t count, const float* gains);
  /* 176 */ virtual ReturnStatus CalLFPathGainOrlin_GetCalibData(std::int32_t* count, float** gains);
  /* 177 */ virtual ReturnStatus CalLFPathGainOrlin_SetCalibDataEx(std::int32_t* rows, std::int32_t** ids);
  /* 178 */ virtual ReturnStatus CalLFPathGainOrlin_GetCalibDataEx(std::int32_t rangeId, std::int32_t* count, float** gains, double** freqs);
  /* 179 */ virtual ReturnStatus CalLFPathGainOrlin_WriteToDevice();
  /* 180 */ virtual ReturnStatus CalLFPathGainOrlin_ReadFromDevice();
  /* 181 */ virtual ReturnStatus CalRFSPIFVgaOrlin_SetupHw(std::int32_t point);
  /* 182 */ virtual ReturnStatus CalRFSPIFVgaOrlin_GetPoint(std::int32_t point, float* setting);
  /* 183 */ virtual ReturnStatus CalRFSPIFVgaOrlin_InitCalibData(std::int32_t count);
  /* 184 */ virtual ReturnStatus CalRFSPIFVgaOrlin_SetCalibData(std::int32_t count, const float* gains);
  /* 185 */ virtual ReturnStatus CalRFSPIFVgaOrlin_GetCalibData(std::int32_t* count, float** gains);
  /* 186 */ virtual ReturnStatus CalRFSPIFVgaOrlin_WriteToDevice();
  /* 187 */ virtual ReturnStatus CalRFSPIFVgaOrlin_ReadFromDevice();
  /* 188 */ virtual ReturnStatus CalRFSPRFAttenOrlin_SetupHw(std::int32_t point);
  /* 189 */ virtual ReturnStatus CalRFSPRFAttenOrlin_GetPoint(std::int32_t point, float* setting);
  /* 190 */ virtual ReturnStatus CalRFSPRFAttenOrlin_GetCalibData(std::int32_t freqCount, const double* freqs);
  /* 191 */ virtual ReturnStatus CalRFSPRFAttenOrlin_SetCalibData(std::int32_t setting, std::int32_t count, const float* gains);
  /* 192 */ virtual ReturnStatus CalRFSPRFAttenOrlin_GetTable(std::int32_t setting, std::int32_t* count, float** gains, double** freqs);
  /* 193 */ virtual ReturnStatus CalRFSPRFAttenOrlin_WriteToDevice();
  /* 194 */ virtual ReturnStatus CalRFSPRFAttenOrlin_ReadFromDevice();
  /* 195 */ virtual ReturnStatus CalRFSPGainOrlin_SetupHw(std::int32_t combination);
  /* 196 */ virtual ReturnStatus CalRFSPGainOrlin_SetCalibData(std::int32_t combination, float* level);
  /* 197 */ virtual ReturnStatus CalRFSPGainOrlin_InitCalibData(std::int32_t count, const double* freqs);
  /* 198 */ virtual ReturnStatus CalRFSPGainOrlin_GetTable(float* level);
  /* 199 */ virtual ReturnStatus CalRFSPGainOrlin_SetCalibDataEx(std::int32_t combination, std::int32_t count, const float* gains);
  /* 200 */ virtual ReturnStatus CalRFSPGainOrlin_GetCalibData(std::int32_t combination, std::int32_t* count, float** gains, double** freqs);
  /* 201 */ virtual ReturnStatus CalRFSPGainOrlin_WriteToDevice();
  /* 202 */ virtual ReturnStatus CalRFSPGainOrlin_ReadFromDevice();
  /* 203 */ virtual ReturnStatus CalRFSPGainNormOrlin_Measure();
  /* 204 */ virtual ReturnStatus CalRFSPGainNormOrlin_Normalize();
  /* 205 */ virtual ReturnStatus CalRFSPGainNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs, float** data);
  /* 206 */ virtual ReturnStatus CalRFSPGainNormOrlin_WriteToDevice();
  /* 207 */ virtual ReturnStatus CalRFSPGainNormOrlin_ReadFromDevice();
  /* 208 */ virtual ReturnStatus CalIFChanRespNormOrlin_Normalize();
  /* 209 */ virtual ReturnStatus CalIFChanRespNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs, float** values);
  /* 210 */ virtual ReturnStatus CalIFChanRespNormOrlin_WriteToDevice();
  /* 211 */ virtual ReturnStatus CalIFChanRespNormOrlin_ReadFromDevice();
  /* 212 */ virtual ReturnStatus NormDataOrlin_Run();
  /* 213 */ virtual ReturnStatus RunCalibrationSelfTest(std::int32_t test, std::int32_t arg, double value1, double value2);

 protected:
  // Not owned, like the four pointers that follow: the base neither deletes nor dereferences them.
  // They are set from references and so start out non-null, and no base function changes them
  // later. Being protected and not const, they can be reassigned by a derived class, which would
  // then have to keep them non-null itself for the rest of its code to do without checks.
  DataManagerBase* m_manager;
  // Kept as a pointer to the base type, so a series that needs more than the common interface has
  // to convert it to its own type, and that conversion is valid only if the matching object was
  // passed to the constructor.
  RFControlBase* m_rfControl;
  // Shared with whoever created it, so changes made through this pointer by a calibration
  // procedure remain visible outside the engine after the procedure ends. A procedure that alters
  // settings has to put them back itself, as nothing in the base does so.
  cHW* m_hw;
  // The fallback WriteToDevice and ReadFromDevice functions do not touch this pointer; transfers
  // take place only if a series implements them.
  cUSBControlBase* m_usbControl;
  // Last of the borrowed pointers. The order of these members fixes the layout that derived
  // classes compile against, so inserting or reordering members means rebuilding each library that
  // derives from this class, even when no virtual slot has changed.
  IQConsumerInterface* m_iqConsumer;
  // Held by value, which is why its header is included in full while the collaborators are only
  // declared: the compiler needs the size. A change in that type's size therefore moves the
  // derived members after it. The member lives exactly as long as the engine, and slot 14 gives
  // out its address, so a pointer obtained there dangles once the engine is destroyed. An override
  // of that slot may return a different table, and code that needs the one in force should then
  // call the slot and not read this member.
  PlaybackCorrectionTable m_playbackCorrection;  // owned, embedded; empty tables at construction
};

}  // namespace VYX_API
