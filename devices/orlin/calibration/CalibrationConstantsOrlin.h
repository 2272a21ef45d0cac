#pragma once
// The calibration-constants container of the Orlin series: the eight
// calibration tables of calibration blocks 1 to 8, loaded from the
// instrument, their interfaces handed to the gain plan, the calibration
// engine and the channel correction, the report of the tables missing and of
// the versions found, and the total path gain of the current tuning and gain
// settings (the number every measurement's level correction rests on).
//
// Built by the Orlin calibration engine, which passes it to the hardware
// model and loads it when the device manager asks for the normalisation
// data; the device manager reaches it through the engine for slots 25 to 27
// and to hand the gain normalisation table the temperature after an
// alignment.  Construction touches no hardware.  No locks: one caller at a
// time, on the thread that drives the device library.
#include <cstdint>

#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/DeviceExport.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"

namespace VYX_API {
class cHW;
struct HwConfigSettings;
class cUSBControlBase;
}  // namespace VYX_API

namespace VYXOrlin_API {

class DEVICE_EXPORT CalibrationConstantsOrlin : public VYX_API::CalibrationBaseConstants {
 public:
  // The number of tables the two status texts list, and the sizes of the
  // caller's fields of GetCalibConstantFilesVersion (terminator included).
  static constexpr std::int32_t kListedTables = 7;
  static constexpr int kVersionNameSize = 200;
  static constexpr int kVersionTextSize = 100;

  // hardware: the Orlin hardware model (any other model leaves the tables on
  // their defaults); usb: the controller of the block transfers.  Neither is
  // owned.  The tables are built in the order of the members below.
  CalibrationConstantsOrlin(VYX_API::DataManagerBase& manager, VYX_API::cHW& hardware,
                            VYX_API::cUSBControlBase& usb);
  ~CalibrationConstantsOrlin() override;

  DSPL::iRFPathGainCalibConstant* GetRFPathGainConstant() override;
  DSPL::iRFPathIFVGACalibConstant* GetRFPathIFVGAConstant() override;
  DSPL::iRefOscCalibConstant* GetRefOscConstant() override;
  DSPL::iRFPathRFAttenCalibConstant* GetRFPathRFAttenConstant() override;
  DSPL::iIFChanRespCalibConstant* GetIFChanRespConstant() override;
  DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant() override;
  DSPL::iRFPathGainNormCalibConstant* GetRFPathGainNormConstant() override;
  DSPL::iIFChanRespNormCalibConstant* GetIFChanRespNormConstant() override;
  // The title of every table not loaded, each followed by "\n", in the order
  // reference oscillator, RF attenuator, IF VGA, RF path gain (also when its
  // band plan does not match), IF channel response, LF path gain, IF channel
  // response normalisation; the gain normalisation table is never listed.
  // text: the caller's buffer of size bytes, always terminated; a text that
  // does not fit is cut at size - 1 characters.  Empty in simulation mode.
  // Always 0.
  ReturnStatus GetCalibConstantFilesErrorString(char* text, std::int32_t size) override;
  // For the seven tables in the order above: names[i] := the title (at most
  // 200 bytes with the terminator), versions[i] := the stored version, with
  // " (INVALID, EXPECTED <= n)" when it is newer than this build's n (at most
  // 100 bytes); *count := 7.  302 for a null pointer.
  ReturnStatus GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) override;
  // dB, the total path gain of the hardware model's current settings,
  // negated: on the LF path -(LF path gain + LF VGA gain); on the RF path
  // -(RF path gain + RF attenuator + IF VGA + temperature correction), the
  // last term removed by APPLYGAINNORM 0; TOTALPATHGAIN replaces the result.
  double GetPathGainNorm() override;

  // Resets every table, then reads the tables of blocks 1 to 6 and 8 (a
  // block that cannot be read taken from its debug file when
  // fallBackToDebugFiles is set, and that file's table written into the
  // instrument); the reference oscillator's calibration temperature is
  // handed to the gain normalisation table.  Block 7 is never read here.
  // Each table's loaded flag tells the result.
  void Load(bool fallBackToDebugFiles);
  // The RF path gain table was calibrated with another band plan than the
  // one in use: it is listed as missing from now on.
  void MarkRFPathGainBandPlanMismatch() { m_rfPathGainBandPlanMismatch = true; }
  bool IsRFPathGainBandPlanMismatch() const { return m_rfPathGainBandPlanMismatch; }

  // The tables, for the data-manager product, the calibration engine and the
  // tests.
  RFPathGainNormCalibConstant& GetRFPathGainNormCalibConstant() { return m_gainNorm; }
  IFChanRespNormCalibConstant& GetIFChanRespNormCalibConstant() { return m_ifChanRespNorm; }
  RFPathGainCalibConstant& GetRFPathGainCalibConstant() { return m_rfPathGain; }
  RefOscCalibConstant& GetRefOscCalibConstant() { return m_refOsc; }
  LFPathGainCalibConstant& GetLFPathGainCalibConstant() { return m_lfPathGain; }
  RFPathIFVGACalibConstant& GetIFVGACalibConstant() { return m_ifVGA; }
  RFPathRFAttenCalibConstant& GetRFAttenCalibConstant() { return m_rfAtten; }
  IFChanRespCalibConstant& GetIFChanRespCalibConstant() { return m_ifChanResp; }
  // The table of calibration block `block` (1 to 8), null for any other.
  CalibConstantBase* TableOfBlock(std::int32_t block);
  // The seven listed tables in the order of the status texts.
  CalibConstantBase* ListedTable(std::int32_t index);

 private:
  double LFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain);
  double RFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain,
                    const VYX_API::HwConfigSettings* config);

  cHWOrlin* m_hw;  // not owned; null for another hardware model
  RFPathGainCalibConstant m_rfPathGain;
  RFPathIFVGACalibConstant m_ifVGA;
  RefOscCalibConstant m_refOsc;
  RFPathRFAttenCalibConstant m_rfAtten;
  IFChanRespCalibConstant m_ifChanResp;
  LFPathGainCalibConstant m_lfPathGain;
  RFPathGainNormCalibConstant m_gainNorm;
  IFChanRespNormCalibConstant m_ifChanRespNorm;
  bool m_rfPathGainBandPlanMismatch = false;
};

}  // namespace VYXOrlin_API
