#pragma once
// Every Bexel/Cazmir calibration table class on fake manager, hardware and
// RF control objects, for the calib_tables harness and its seeds.  The
// table is picked by index (modulo the count).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "api/hardware/iDAC.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/IFChanRespCalibConstant.h"
#include "devices/bexel/calconst/LFPathGainCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCOutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCVgaDacSetting.h"
#include "devices/bexel/calconst/Lo1OutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1VcoFreqOverrideCalibConstant.h"
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"
#include "devices/bexel/calconst/RFChanRespCalibConstant.h"
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFVGACalibConstant.h"
#include "devices/bexel/calconst/RFPathRF10dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF1dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF20dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RefOscCalibConstant.h"
#include "devices/bexel/calconst/TGFlatnessCalibConstant.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/calconst/VcoCalibConstant.h"

namespace vyx::fuzz {

class CalibTableBench {
 public:
  CalibTableBench() {
    rf.refOscDAC = &dac;
    hw.hardwareInfo.DefaultRefOscDacCode = 512;
  }

  using Table = VYXBexel_API::CalibConstantBase;
  static std::size_t Count() { return Makers().size(); }
  std::unique_ptr<Table> Make(std::size_t index) { return Makers()[index % Count()](manager, hw); }

  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  VYX_API::iDAC dac;
  VYX_API::test::FakeHW hw{manager, &rf};

 private:
  using Maker = std::function<std::unique_ptr<Table>(VYX_API::DataManagerBase&, VYX_API::cHW&)>;
  template <class T>
  static Maker Of() {
    return [](VYX_API::DataManagerBase& m, VYX_API::cHW& h) { return std::make_unique<T>(m, h); };
  }
  static const std::vector<Maker>& Makers() {
    using namespace VYXBexel_API;
    static const std::vector<Maker> makers = {
        Of<RefOscCalibConstant>(),            Of<LFPathGainCalibConstant>(),
        Of<IFChanRespCalibConstant>(),        Of<RFChanRespCalibConstant>(),
        Of<HighPhaseCalibConstant>(),         Of<PRBSNormCalibConstant>(),
        Of<Lo1MFCOutputPowerCalibConstant>(), Of<Lo1MFCVgaDacSetting>(),
        Of<Lo1OutputPowerCalibConstant>(),    Of<Lo1VcoFreqOverrideCalibConstant>(),
        Of<RFPathGainNormCalibConstant>(),    Of<RFPathIFAttenCalibConstant>(),
        Of<RFPathIFVGACalibConstant>(),       Of<RFPathRF10dBAttenCalibConstant>(),
        Of<RFPathRF1dBAttenCalibConstant>(),  Of<RFPathRF20dBAttenCalibConstant>(),
        Of<TGFlatnessCalibConstant>(),        Of<VNAOnePortCalibConstant>(),
        Of<Lo1VcoCalibConstant>(),            Of<TgVcoCalibConstant>(),
    };
    return makers;
  }
};

}  // namespace vyx::fuzz
