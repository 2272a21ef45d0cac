#pragma once
// The container through which a device family's calibration tables are
// reached (CalibrationConstantsBexel, the Orlin container). The base answers
// "not present" (null) for every table; the 32 slots (comments) are shared by
// both device libraries and the interface library.

#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/CalibrationTableInterfaces.h"

namespace VYX_API {

class DataManagerBase;

class CalibrationBaseConstants {
 public:
  static constexpr int kSlotCount = 32;
  static constexpr double kDefaultPathHeadroomDb = 10.0;

  explicit CalibrationBaseConstants(DataManagerBase& manager);
  CalibrationBaseConstants(const CalibrationBaseConstants&) = delete;
  CalibrationBaseConstants& operator=(const CalibrationBaseConstants&) = delete;

  /*  0 */ virtual ~CalibrationBaseConstants();
  /*  1 */ virtual DSPL::iRFPathGainCalibConstant* GetRFPathGainConstant();
  /*  2 */ virtual DSPL::iRFPathIFVGACalibConstant* GetRFPathIFVGAConstant();
  /*  3 */ virtual DSPL::iRFPathIFAttenCalibConstant* GetRFPathIFAttenConstant();
  /*  4 */ virtual DSPL::iRefOscCalibConstant* GetRefOscConstant();
  /*  5 */ virtual DSPL::iRFPathRFAttenCalibConstant* GetRFPathRFAttenConstant();
  /*  6 */ virtual DSPL::iRFPathRF1dBAttenCalibConstant* GetRFPathRF1dBAttenConstant();
  /*  7 */ virtual DSPL::iRFPathRF20dBAttenCalibConstant* GetRFPathRF20dBAttenConstant();
  /*  8 */ virtual DSPL::iRFPathRF10dBAttenCalibConstant* GetRFPathRF10dBAttenConstant();
  /*  9 */ virtual DSPL::iIFChanRespCalibConstant* GetIFChanRespConstant();
  /* 10 */ virtual DSPL::iRFChanRespCalibConstant* GetRFChanRespConstant();
  /* 11 */ virtual DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant();
  /* 12 */ virtual DSPL::iRFPathGainNormCalibConstant* GetRFPathGainNormConstant();
  /* 13 */ virtual DSPL::iIFChanRespNormCalibConstant* GetIFChanRespNormConstant();
  /* 14 */ virtual DSPL::iPRBSNormCalibConstant* GetPRBSNormConstant();
  /* 15 */ virtual DSPL::iHDRNormConstant* GetHDRNormConstant();
  /* 16 */ virtual DSPL::iHighPhaseCalibConstant* GetHighPhaseConstant();
  /* 17 */ virtual DSPL::iTGFlatnessCalibConstant* GetTGFlatnessConstant();
  /* 18 */ virtual DSPL::iVcoCalibConstant* GetLo1VcoConstant();
  /* 19 */ virtual DSPL::iVcoCalibConstant* GetTgVcoConstant();
  /* 20 */ virtual DSPL::iVNAOnePortCalibConstant* GetVNAOnePortConstant();
  /* 21 */ virtual DSPL::iLo1OutputPowerCalibConstant* GetLo1OutputPowerConstant();
  /* 22 */ virtual DSPL::iLo1MFCOutputPowerCalibConstant* GetLo1MFCOutputPowerConstant();
  /* 23 */ virtual DSPL::iLo1VcoFreqOverrideCalibConstant* GetLo1VcoFreqOverrideConstant();
  /* 24 */ virtual DSPL::iLo1MFCVgaDacSetting* GetLo1MFCVgaDacSetting();
  // text: caller's buffer of size characters; one unusable table per line.
  /* 25 */ virtual ReturnStatus GetCalibConstantFilesErrorString(char* text, std::int32_t size);
  // names: 200-character fields, versions: 100-character fields.
  /* 26 */ virtual ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions,
                                                            std::int32_t* count) = 0;
  /* 27 */ virtual double GetPathGainNorm();  // dB
  // Tracking-generator level request: synthesizer output power, attenuation
  // and level-DAC value for a frequency (Hz) and level (dBm).
  /* 28 */ virtual void GetTgFlatnessGain(double frequency, double level, int* outputPower,
                                          int* attenuation, int* dacValue);
  /* 29 */ virtual void SetRFPathHeadroom(double dB);
  /* 30 */ virtual void SetLFPathHeadroom(double dB);
  /* 31 */ virtual double GetPathHeadroom(bool lf);  // dB

 protected:
  DataManagerBase* m_manager;
};

}  // namespace VYX_API
