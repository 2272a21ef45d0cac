#pragma once
// Every Bexel/Cazmir calibration table class on fake manager, hardware and
// RF control objects, and the Orlin tables of calibration blocks 1 to 8 on
// the Orlin hardware model over a fake RF control, for the calib_tables
// harness and its seeds.  The table is picked by index (modulo the count);
// the Orlin tables follow the Bexel/Cazmir ones, so the indices of those
// stay what the stored inputs name.  Both libraries' tables are driven
// through one face (CalibTableUnderTest): a file load, a parse of a bare
// payload, and serialising.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "api/hardware/iDAC.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/usb/cUSBControlBase.h"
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
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibConstantBase.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"

namespace vyx::fuzz {

// The Orlin hardware model, reached through the interface's table of
// operations only (the library exports its constructor, not its
// operations): made out of line, so that no call is bound to its type.
[[gnu::noinline]] inline std::unique_ptr<VYX_API::cHW> NewOrlinHardware(VYX_API::DataManagerBase& manager,
                                                                        VYX_API::RFControlBase& rf) {
  return std::make_unique<VYXOrlin_API::cHWOrlin>(manager, rf);
}

// A table of either library as the harness drives it.
class CalibTableUnderTest {
 public:
  virtual ~CalibTableUnderTest() = default;
  // path: the Windows path of an engineering file.
  virtual VYX_API::ReturnStatus LoadFromFile(const char* path) = 0;
  virtual VYX_API::ReturnStatus SaveToFile(const char* path) = 0;
  // A bare payload of size bytes (the Bexel/Cazmir ParsePayload, the Orlin Deserialize).
  virtual VYX_API::ReturnStatus Parse(const std::uint8_t* payload, std::int32_t size) = 0;
  // payload: new[]-allocated, released by the caller.
  virtual VYX_API::ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) = 0;
};

class CalibTableBench {
 public:
  // The Orlin board of the bench: above revision 6, so the reference
  // oscillator table writes its long form.
  static constexpr std::uint8_t kOrlinPcbRevision = 7;

  CalibTableBench() {
    rf.refOscDAC = &dac;
    hw.hardwareInfo.DefaultRefOscDacCode = 512;
    orlinRF.refOscDAC = &dac;
    orlinRF.pcbRevision = kOrlinPcbRevision;
    orlinHW->Initialize();
  }

  static std::size_t Count() { return Makers().size(); }
  std::unique_ptr<CalibTableUnderTest> Make(std::size_t index) { return Makers()[index % Count()](*this); }

  VYX_API::test::FakeDataManager manager;
  VYX_API::test::FakeRFControl rf;
  VYX_API::iDAC dac;
  VYX_API::test::FakeHW hw{manager, &rf};
  VYX_API::test::FakeRFControl orlinRF;
  std::unique_ptr<VYX_API::cHW> orlinHW = NewOrlinHardware(manager, orlinRF);

 private:
  // A table of a library's base class Base, parsed through its ParseOp.
  template <class Base, VYX_API::ReturnStatus (Base::*ParseOp)(const std::uint8_t*, std::int32_t)>
  class TableOf : public CalibTableUnderTest {
   public:
    explicit TableOf(std::unique_ptr<Base> t) : m_t(std::move(t)) {}
    VYX_API::ReturnStatus LoadFromFile(const char* path) override { return m_t->LoadFromFile(path); }
    VYX_API::ReturnStatus SaveToFile(const char* path) override { return m_t->SaveToFile(path); }
    VYX_API::ReturnStatus Parse(const std::uint8_t* p, std::int32_t n) override { return (m_t.get()->*ParseOp)(p, n); }
    VYX_API::ReturnStatus Serialize(std::uint8_t** p, std::int32_t* n) override { return m_t->Serialize(p, n); }

   private:
    std::unique_ptr<Base> m_t;
  };
  using BexelTable = TableOf<VYXBexel_API::CalibConstantBase, &VYXBexel_API::CalibConstantBase::ParsePayload>;
  using OrlinTable = TableOf<VYXOrlin_API::CalibConstantBase, &VYXOrlin_API::CalibConstantBase::Deserialize>;

  using Maker = std::function<std::unique_ptr<CalibTableUnderTest>(CalibTableBench&)>;
  template <class T>
  static Maker Of() {
    return [](CalibTableBench& b) { return std::make_unique<BexelTable>(std::make_unique<T>(b.manager, b.hw)); };
  }
  // The Orlin tables as the constants container has them: reset before
  // loading (the reference oscillator table learns its board there); no USB
  // controller, the harness parses no blocks.
  template <class T>
  static Maker OfOrlin() {
    return [](CalibTableBench& b) {
      auto table = std::make_unique<T>(static_cast<VYXOrlin_API::cHWOrlin*>(b.orlinHW.get()), static_cast<VYX_API::cUSBControlBase*>(nullptr));
      if constexpr (requires { table->Reset(); }) table->Reset();
      return std::make_unique<OrlinTable>(std::move(table));
    };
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
        OfOrlin<VYXOrlin_API::RefOscCalibConstant>(),
        OfOrlin<VYXOrlin_API::IFChanRespCalibConstant>(),
        OfOrlin<VYXOrlin_API::IFChanRespNormCalibConstant>(),
        OfOrlin<VYXOrlin_API::LFPathGainCalibConstant>(),
        OfOrlin<VYXOrlin_API::RFPathIFVGACalibConstant>(),
        OfOrlin<VYXOrlin_API::RFPathRFAttenCalibConstant>(),
        OfOrlin<VYXOrlin_API::RFPathGainCalibConstant>(),
        OfOrlin<VYXOrlin_API::RFPathGainNormCalibConstant>(),
    };
    return makers;
  }
};

// The index of the first Orlin table (blocks 1, 6, 8, 2, 3, 4, 5 and 7 follow in
// that order: the later tables after the earlier ones, so that stored inputs
// keep naming the same table).
inline constexpr std::size_t kFirstOrlinCalibTable = 20;

}  // namespace vyx::fuzz
