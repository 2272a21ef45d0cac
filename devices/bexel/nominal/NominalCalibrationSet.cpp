#include "devices/bexel/nominal/NominalCalibrationSet.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/IFChanRespCalibConstant.h"
#include "devices/bexel/calconst/LFPathGainCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCOutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1MFCVgaDacSetting.h"
#include "devices/bexel/calconst/Lo1OutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1VcoFreqOverrideCalibConstant.h"
#include "devices/bexel/calconst/MFCGainConfig.h"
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
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/bexel/calconst/VcoCalibConstant.h"
#include "devices/bexel/calibration/ReferenceTables.h"
#include "devices/bexel/hw/BandPlansBexel.h"
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/ReflectionBridge.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::nominal {

using VYX_API::ReturnStatus;
using VYX_API::noError;

namespace {

// ---- the emulator's front-end model (FrontEndModel's own numbers)
//
// Gain from the RF input to the ADC at the tables' reference settings (RF
// attenuation 0 dB, pad out, preamplifier off, IF attenuation 17 dB, IF gain
// 12 dB).  Both follow from the internal sources and the headrooms below.
constexpr double kRFPathGain_dB = VYX_API::FrontEndModel::RF_PATH_GAIN_DB;
constexpr double kLFPathGain_dB = VYX_API::FrontEndModel::LF_PATH_GAIN_DB;
constexpr double kReferenceIFAtten_dB = VYX_API::FrontEndModel::REFERENCE_IF_ATTENUATION_DB;
constexpr double kReferenceIFGain_dB = VYX_API::FrontEndModel::REFERENCE_IF_GAIN_DB;
constexpr double kPreampGain_dB = 25.0;   // preamplifier on
constexpr double kPad_dB = 20.0;          // 20 dB pad in
constexpr double kModuleAtten_dB = 10.0;  // the high-band module's 10 dB attenuator in
// ADC full scale: 1 V, 10 dBm.
constexpr double kFullScale_dBm = VYX_API::FrontEndModel::FULL_SCALE_DBM;
// Internal alignment sources at the input.
constexpr double kSource10MHz_dBm = -10.8;
constexpr double kSource112MHz_dBm = -11.2;
// Every value "measured" at this temperature, which is also the one every
// header records: the 10 dB attenuator's temperature correction is then 0.
constexpr double kTemperature_degC = 25.0;
// Reference-oscillator DAC code: the hardware model's default.
constexpr std::int32_t kRefOscCode = 512;

// The front end as the emulator models it: the gain (dB) from the input to
// the ADC.  The IF attenuator and IF gain play no part on the LF path.
double ModelGain(bool lf, double rfAtten, bool pad, bool preamp, bool moduleAtten, double ifGain, double ifAtten) {
    double g = lf ? kLFPathGain_dB : kRFPathGain_dB;
    g -= rfAtten;
    if (pad) g -= kPad_dB;
    if (preamp) g += kPreampGain_dB;
    if (moduleAtten) g -= kModuleAtten_dB;
    if (!lf) g += (ifGain - kReferenceIFGain_dB) - (ifAtten - kReferenceIFAtten_dB);
    return g;
}

// Frequencies of the tables that describe a flat response (Hz): the flat
// model needs two points; a few more keep the tables readable.
const std::vector<double>& RFFrequencies() {
    static const std::vector<double> f = {10e6, 100e6, 1e9, 3e9, 6e9, 7.5e9, 10e9, 18e9, 26.5e9, 32e9};
    return f;
}
const std::vector<double>& LFFrequencies() {
    static const std::vector<double> f = {9e3, 100e3, 1e6, 10e6, 22e6, 40e6};
    return f;
}
// Tracking generator and VNA: 10 MHz, then every 100 MHz to 7.5 GHz.
std::vector<double> TGFrequencies() {
    std::vector<double> f = {10e6};
    for (int k = 1; k <= 75; ++k) f.push_back(k * 100e6);
    return f;
}

// The instrument the tables are made for: the recording stand-ins of the
// device manager, hardware model and RF control, with the emulated
// instrument's identity.
struct Bench {
    explicit Bench(bool module) {
        manager.nomenclature = module ? "VYXB06A" : "VYXB03A";
        manager.serialNumber = "nominal";
        manager.firmwareMajor = 0;
        manager.firmwareMinor = 0;
        manager.hwVersion = kPcbRevision;
        manager.deviceTemperature = kTemperature_degC;
        rf.pcbRevision = kPcbRevision;
        rf.mfcPresent = module;
        hw.hardwareInfo.PcbRevision = kPcbRevision;
        hw.hardwareInfo.Is3GHzBoard = true;
        hw.hardwareInfo.MfcPresent = module;
        hw.hardwareInfo.MaxCenterFreq =
            cHWBexel::ModelMaxCenterFreq(manager.nomenclature.c_str(), hw.hardwareInfo);
        const auto rows = BandPlanRows(module ? BandPlan::Mfc32RevA : BandPlan::Default);
        hw.bandTable.assign(rows.begin(), rows.end());
    }
    // The emulated instrument's default board revision.
    static constexpr std::uint8_t kPcbRevision = 3;

    VYX_API::test::FakeDataManager manager;
    VYX_API::test::FakeRFControl rf;
    VYX_API::test::FakeHW hw{manager, &rf};
};

std::string PathOf(const std::string& folder, const char* name) { return folder + "\\" + name; }

ReturnStatus Save(CalibConstantBase& table, const std::string& folder) {
    return table.SaveToFile(PathOf(folder, table.GetFileName()).c_str());
}

std::vector<double> Temperatures(std::size_t n) { return std::vector<double>(n, kTemperature_degC); }

// ---- the tables

// Reference oscillator: the default code (the emulator models no frequency error).
ReturnStatus RefOsc(RefOscCalibConstant& t, const std::string& folder) {
    if (const ReturnStatus rc = t.SetDAC(kRefOscCode)) return rc;
    return Save(t, folder);
}

// RF step attenuator: the path gain at each calibrated step, 1 dB per dB,
// measured in the set-up each point asks for.
ReturnStatus RF1dBAtten(RFPathRF1dBAttenCalibConstant& t, const std::string& folder) {
    const std::vector<double>& f = RFFrequencies();
    const int n = static_cast<int>(f.size());
    const std::vector<double> temps = Temperatures(f.size());
    for (bool preamp : {false, true}) {
        if (const ReturnStatus rc = t.InitCalibData(preamp, n, f.data())) return rc;
        RFPathRF1dBAttenCalibConstant::HWSettings s{};
        t.GetHWSettings(&s);
        for (int i = 0; i < RFPathRF1dBAttenCalibConstant::kSteps; ++i) {
            bool mfc10 = false, pad = false, pa = preamp, me = false;
            t.GetTableInfo(i, &mfc10, &pad, &pa, &me);
            const float g = static_cast<float>(
                ModelGain(false, s.NominalRFAttenuation[i], pad, pa, mfc10, s.IFVGAGain, s.IFAttenuation));
            const std::vector<float> gains(f.size(), g);
            if (const ReturnStatus rc = t.SetCalibData(static_cast<std::uint32_t>(i), n, gains.data(), temps.data()))
                return rc;
        }
    }
    return Save(t, folder);
}

// The 20 dB pad and the module's 10 dB attenuator: the absolute path gain
// with the element out (row 0) and in (row 1), preamplifier off then on.
template <class Table>
ReturnStatus SwitchedAtten(Table& t, const std::string& folder) {
    const std::vector<double>& f = RFFrequencies();
    const int n = static_cast<int>(f.size());
    const std::vector<double> temps = Temperatures(f.size());
    for (bool preamp : {false, true}) {
        if (const ReturnStatus rc = t.InitCalibData(preamp, n, f.data())) return rc;
        typename Table::HWSettings s{};
        t.GetHWSettings(&s);
        for (int i = 0; i < 2; ++i) {
            bool mfc10 = false, pad = false, pa = preamp, me = false;
            t.GetTableInfo(i, &mfc10, &pad, &pa, &me);
            const float g =
                static_cast<float>(ModelGain(false, s.RFAttenuation, pad, pa, mfc10, s.IFVGAGain, s.IFAttenuation));
            const std::vector<float> gains(f.size(), g);
            if (const ReturnStatus rc = t.SetCalibData(static_cast<std::uint32_t>(i), n, gains.data(), temps.data()))
                return rc;
        }
    }
    return Save(t, folder);
}

// LF path: the gain at every step-attenuator, pad and (with the module) 10 dB
// attenuator setting, preamplifier off and on.
ReturnStatus LFPathGain(LFPathGainCalibConstant& t, bool module, const std::string& folder) {
    const std::vector<double>& f = LFFrequencies();
    const int n = static_cast<int>(f.size());
    const std::vector<double> temps = Temperatures(f.size());
    struct Kind {
        std::int32_t type, rows;
    };
    std::vector<Kind> kinds = {{LFPathGainCalibConstant::kType1dB, LFPathGainCalibConstant::kStepCount},
                               {LFPathGainCalibConstant::kType20dB, 2}};
    if (module) kinds.push_back({LFPathGainCalibConstant::kType10dB, 2});
    for (const Kind& k : kinds) {
        for (bool preamp : {false, true}) {
            if (const ReturnStatus rc = t.InitCalibData(k.type, preamp, k.rows, n, f.data())) return rc;
            for (int row = 0; row < k.rows; ++row) {
                LFPathGainCalibConstant::HWSettings s{};
                t.GetHWSettings(&s, k.type, row);
                const float g = static_cast<float>(ModelGain(true, s.StepAtten_dB, s.Pad20dB != 0, s.Preamp != 0,
                                                             s.MFCAtten10dB != 0, 0.0, 0.0));
                const std::vector<float> gains(f.size(), g);
                if (const ReturnStatus rc = t.SetCalibData(k.type, row, n, gains.data(), temps.data())) return rc;
            }
        }
    }
    return Save(t, folder);
}

// The ADC headroom of the alignment's CW measurement: full scale less the
// source's ADC level less the 20 dB of RF attenuation it is measured with.
constexpr double kHeadroomRFAtten_dB = 20.0;
double Headroom(bool lf) {
    const double source = lf ? kSource10MHz_dBm : kSource112MHz_dBm;
    const double measured = source + ModelGain(lf, kHeadroomRFAtten_dB, false, false, false, kReferenceIFGain_dB,
                                               kReferenceIFAtten_dB);
    return kFullScale_dBm - measured - kHeadroomRFAtten_dB;
}

// RF path gain normalisation: the internal sources at 10 MHz (LF path) and
// 112 MHz (RF path) through the model in the table's set-up, CAL and ALIGN
// alike, and an external signal of the sources' own level measured the same
// way, so the internal levels come out as the sources' levels.
ReturnStatus RFPathGainNorm(RFPathGainNormCalibConstant& t, const std::string& folder) {
    DSPL::iRFPathGainNormCalibConstant& i = t;
    if (const ReturnStatus rc = i.InitCalibData(RFPathGainNormCalibConstant::kPointCount)) return rc;
    if (const ReturnStatus rc = i.SetHeadroom(static_cast<float>(Headroom(true)), static_cast<float>(Headroom(false))))
        return rc;
    RFPathGainNormCalibConstant::HWSettings s{};
    t.GetHWSettings(&s);
    for (bool preamp : {false, true}) {
        t.SelectPreampRow(preamp);
        for (int p = 0; p < RFPathGainNormCalibConstant::kPointCount; ++p) {
            bool mfc10 = false, pad = false, pa = preamp, me = false;
            i.GetTableInfo(p, &mfc10, &pad, &pa, &me);
            const bool lf = p == 0;
            const double source = lf ? kSource10MHz_dBm : kSource112MHz_dBm;
            const float adc = static_cast<float>(
                source + ModelGain(lf, s.RFAttenuation, pad, pa, mfc10, s.IFVGAGain, s.IFAttenuation));
            if (const ReturnStatus rc =
                    i.SetCalibData(p, s.NormFrequencies[p], static_cast<float>(source), adc, adc))
                return rc;
        }
    }
    t.SelectPreampRow(false);
    if (const ReturnStatus rc = Save(t, folder)) return rc;
    // As a connect does, the table's power-meter levels become the class-wide
    // normalisation points that the later calibrations start from.
    for (int p = 0; p < RFPathGainNormCalibConstant::kPointCount; ++p) {
        double freq = 0.0;
        float pm = 0.0f, cal = 0.0f, align = 0.0f;
        if (const ReturnStatus rc = i.GetCalibData(p, &freq, &pm, &cal, &align)) return rc;
        CalibConstantBase::SetNormAt(freq, pm);
    }
    return noError;
}

// IF attenuator and IF gain: the alignment's sweep of all 32 settings
// against the 112 MHz source, at the RF attenuation it picks from the RF
// headroom, less the sweep's fixed offset (7 dB for the gain, 14 dB for
// the attenuator).
template <class Table>
ReturnStatus IFStep(Table& t, bool attenuator, const std::string& folder) {
    if (const ReturnStatus rc = t.ApplyNormalization()) return rc;
    typename Table::HWSettings s{};
    t.GetHWSettings(&s);
    const double h = Headroom(false);
    const double rfAtten = std::clamp(std::round((attenuator ? 17.0 : 20.0 - 12.0) - h + 4.0), 0.0, 31.0);
    const double offset = attenuator ? 14.0 : 7.0;
    std::vector<float> values(Table::kSettingCount);
    for (int k = 0; k < Table::kSettingCount; ++k) {
        const double ifGain = attenuator ? s.IFVGAGain : s.Settings[k];
        const double ifAtten = attenuator ? s.Settings[k] : s.IFAttenuation;
        const double level = kSource112MHz_dBm + ModelGain(false, rfAtten, false, false, false, ifGain, ifAtten);
        values[static_cast<std::size_t>(k)] = static_cast<float>(level - offset);
    }
    if (const ReturnStatus rc = t.SetCalibData(Table::kSettingCount, values.data())) return rc;
    return Save(t, folder);
}

// IF channel response: flat (0 dB) across the channel for both first IFs,
// measured at 1 GHz (high first IF) and 5 GHz (low first IF), 401 bins
// 100 kHz apart around the centre.
ReturnStatus IFChanResp(IFChanRespCalibConstant& t, const std::string& folder) {
    constexpr int kBins = 401;
    constexpr double kStep = 100e3;
    if (const ReturnStatus rc = t.InitCalibData(2, kBins)) return rc;
    const std::vector<float> flat(kBins, 0.0f);
    const double centres[2] = {1e9, 5e9};
    for (int i = 0; i < 2; ++i) {
        const double first = centres[i] - kStep * (kBins - 1) / 2;
        if (const ReturnStatus rc = t.SetCalibData(i, centres[i], first, kStep, kBins, flat.data())) return rc;
    }
    return Save(t, folder);
}

// RF channel response: flat at every calibration frequency the table names
// for the instrument's band plan, preamplifier off and on.
ReturnStatus RFChanResp(RFChanRespCalibConstant& t, const std::string& folder) {
    DSPL::VecReal64 rf;
    t.GetCalFrequencies(rf);
    const std::vector<double> offsets = {-20e6, -10e6, 0.0, 10e6, 20e6};
    const int m = static_cast<int>(offsets.size());
    const std::vector<float> flat(offsets.size(), 0.0f);
    for (bool preamp : {false, true}) {
        if (const ReturnStatus rc = t.InitCalibData(preamp, m, offsets.data(), rf.GetSize(), rf.DataPtr())) return rc;
        for (int k = 0; k < rf.GetSize(); ++k)
            if (const ReturnStatus rc = t.SetCalibData(k, m, flat.data())) return rc;
    }
    return Save(t, folder);
}

// PRBS normalisation and high-band phase: the built-in reference comb as the
// comb measurement reports it through the flat front end: levels and phases
// relative to the centre line, the lines' offsets from the requested centre
// (every band of the plan has LO1 on the high side).
template <class Table>
ReturnStatus PRBSComb(Table& t, double centre, const std::string& folder) {
    DSPL::VecCplx64 reference;
    LoadChannelReference(reference);
    const int lines = Table::kDefaultLines;
    const int e = lines / 2;
    const double s = Table::kClock / Table::kSequenceLength;
    const double d = std::ceil(Table::kPRBSCenterFreq / s) * s - Table::kPRBSCenterFreq;
    DSPL::VecReal32 magnitude(lines), phase(lines);
    const DSPL::Cplx64 mid = reference.DataPtr()[e];
    for (int j = 0; j < lines; ++j) {
        magnitude[j] = static_cast<float>(reference.DataPtr()[j].re - mid.re);
        phase[j] = static_cast<float>(reference.DataPtr()[j].im - mid.im);
    }
    t.Resize(1, lines);
    if (const ReturnStatus rc = t.SetCalibData(0, magnitude, phase, centre, -e * s - d, s, 0.0, true)) return rc;
    return Save(t, folder);
}

// VCO preselection: no preselected settings (one point below every VCO's
// range, which the drivers skip), so the drivers calibrate their VCOs as
// they do without a table.
template <class Table>
ReturnStatus Vco(Table& t, const std::string& folder) {
    const double freqs[1] = {0.0};
    const float settings[3] = {0.0f, 0.0f, 0.0f};
    if (const ReturnStatus rc = t.SetFreqList(1, freqs)) return rc;
    if (const ReturnStatus rc = t.SetSettings(1, settings)) return rc;
    return Save(t, folder);
}

// LO1 output power: the level the default revision's LO1 driver uses without
// a table (-1 dBm), for every LO1 frequency.
ReturnStatus Lo1OutputPower(Lo1OutputPowerCalibConstant& t, const std::string& folder) {
    const double freqs[1] = {0.0};
    const std::int32_t power[1] = {-1};
    const std::int32_t isel[1] = {0};
    if (const ReturnStatus rc = t.SetCalibData(1, freqs, power, isel)) return rc;
    return Save(t, folder);
}

// LO1 into the module: the defaults of the driver that serves that path
// (power code 31; output current selection 3 below 8 GHz, 0 from 8 GHz).
ReturnStatus Lo1MFCOutputPower(Lo1MFCOutputPowerCalibConstant& t, const std::string& folder) {
    const double freqs[2] = {0.0, 8e9};
    const std::int32_t power[2] = {31, 31};
    const std::int32_t isel[2] = {3, 0};
    if (const ReturnStatus rc = t.SetCalibData(2, freqs, power, isel)) return rc;
    return Save(t, folder);
}

// LO1 VCO frequency overrides: none (the built-in reference-clock plan
// stays), brought in through the table's CSV import.
ReturnStatus Lo1VcoFreqOverride(Lo1VcoFreqOverrideCalibConstant& t, const std::string& folder) {
    const std::string csv = PathOf(folder, "qz_lo1VcoFreqOverride.csv");
    int fd = -1;
    if (vyx::os::openEngineeringFile(csv, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0) return 3003;
    const std::string text = std::string("#remark: ") + kTestStation + "\n";
    const bool written = vyx::os::writeAll(fd, text.data(), text.size()) == 0;
    ::close(fd);
    ReturnStatus rc = written ? t.ImportCSV(csv) : 3003;
    ::unlink(vyx::os::engineeringFilePath(csv).c_str());
    if (rc != noError) return rc;
    return Save(t, folder);
}

// The module's LO control DAC: the hardware model's built-in codes.
ReturnStatus Lo1MFCVgaDac(Lo1MFCVgaDacSetting& t, const std::string& folder) {
    const MfcLo1VgaDacTable& table = DefaultMfcLo1VgaDacTable();
    if (const ReturnStatus rc = t.SetPointCount(static_cast<std::int32_t>(table.size()))) return rc;
    std::int32_t i = 0;
    for (const auto& [mhz, code] : table)
        if (const ReturnStatus rc = t.SetCalibData(i++, mhz, code)) return rc;
    return Save(t, folder);
}

// Tracking-generator flatness: the level codes the hardware model uses
// without a table (power register -4, DAC 2000) at every point, for a
// reference power of 0 dBm.
ReturnStatus TGFlatness(TGFlatnessCalibConstant& t, const std::string& folder) {
    const std::vector<double> f = TGFrequencies();
    const int n = static_cast<int>(f.size());
    const std::vector<std::int32_t> pwr(f.size(), -4), dac(f.size(), 2000);
    if (const ReturnStatus rc = t.InitCalibData(n, f.data())) return rc;
    if (const ReturnStatus rc = t.SetCalibData(n, f.data(), pwr.data(), dac.data(), dac.data(), 0.0f)) return rc;
    for (std::int32_t type = 0; type < 3; ++type)
        if (const ReturnStatus rc = t.SetPowerTable(type, n, dac.data())) return rc;
    return Save(t, folder);
}

// VNA one port: the raw open, short and load the emulated reflection bridge
// gives (its error terms over the default kit's standards and a matched
// load) in both level bands, the default calibration kit, the bands'
// default levels: a factory calibration that corrects the emulated bridge.
ReturnStatus VNAOnePort(VNAOnePortCalibConstant& t, const std::string& folder) {
    const std::vector<double> f = TGFrequencies();
    const int n = static_cast<int>(f.size());
    cCalibrationBexel::VnaCalKit defaultKit{};
    cCalibrationBexel::InitDefaultCalKit(&defaultKit);
    double kit[VNAOnePortCalibConstant::kCalKitCount];
    static_assert(sizeof kit == sizeof defaultKit, "the kit record is the table's fourteen values");
    std::memcpy(kit, &defaultKit, sizeof kit);
    if (const ReturnStatus rc = t.InitCalibData(VNAOnePortCalibConstant::kStandards, n, f.data(), kit)) return rc;
    // Reference level, generator level, auto attenuation, RF attenuation, preamp.
    const VYX_API::TgLevelLimits bands[2] = {{-20.0, -10.0, true, -10.0, false}, {-44.0, -30.0, false, 0.0, false}};
    using Load = VYX_API::ReflectionBridge::Load;
    const Load standards[VNAOnePortCalibConstant::kStandards] = {Load::Open, Load::Short, Load::Matched};
    const std::vector<double> temps = Temperatures(f.size());
    for (int band = 0; band < 2; ++band) {
        if (const ReturnStatus rc = t.SetBandLevelRecord(band, &bands[band])) return rc;
        for (int s = 0; s < VNAOnePortCalibConstant::kStandards; ++s) {
            std::vector<double> real(f.size()), imag(f.size());
            for (std::size_t i = 0; i < f.size(); ++i) {
                const std::complex<double> raw = VYX_API::ReflectionBridge::RawReflection(standards[s], f[i]);
                real[i] = raw.real();
                imag[i] = raw.imag();
            }
            if (const ReturnStatus rc = t.SetMeasuredData(band, s, n, real.data(), imag.data(), temps.data()))
                return rc;
        }
    }
    return Save(t, folder);
}

// The module's gain configuration (text tables): the gain by total RF
// attenuation relative to the 10 dB attenuator table's row for the state the
// gain plan uses at that attenuation (out below 10 dB, in from 10 dB), 1 dB
// per dB; with the preamplifier its 25 dB on top (which the relative reading
// of B and E takes out again).  Column 1 is read by nothing.
struct GainTable {
    const char* name;
    int first, last;  // total attenuation, dB
    double offset;    // gain at 0 dB of this table's formula, dB
};
constexpr GainTable kGainTables[MFCGainConfig::kTableCount] = {
    {"jx_MFCGainConfig_A.csv", 0, 9, 0.0},    // preamp off, 10 dB attenuator out
    {"jx_MFCGainConfig_B.csv", 0, 9, 25.0},   // preamp on, out
    {"jx_MFCGainConfig_C.csv", 10, 29, 10.0}, // preamp off, in
    {"jx_MFCGainConfig_D.csv", 30, 51, 10.0}, // preamp off, in, pad in
    {"jx_MFCGainConfig_E.csv", 10, 41, 35.0}, // preamp on, in
};

ReturnStatus MFCGainConfigFile(const GainTable& g, const std::string& folder) {
    std::string text = std::string("# ") + kTestStation + "\nFREQ(GHz),PA";
    for (int a = g.first; a <= g.last; ++a) text += "," + std::to_string(a) + "dB";
    text += "\n";
    // 7.5 GHz to 32.5 GHz in 2.5 GHz steps: the module's range, 11 lines.
    for (int k = 0; k <= 10; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "%.1f,0", 7.5 + 2.5 * k);
        text += line;
        for (int a = g.first; a <= g.last; ++a) {
            std::snprintf(line, sizeof line, ",%.1f", g.offset - a);
            text += line;
        }
        text += "\n";
    }
    int fd = -1;
    if (vyx::os::openEngineeringFile(PathOf(folder, g.name), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd))
        return 3003;
    const bool written = vyx::os::writeAll(fd, text.data(), text.size()) == 0;
    return ::close(fd) == 0 && written ? noError : 3004;
}

// Every table of the set, for one instrument.
struct Tables {
    Tables(VYX_API::DataManagerBase& m, VYX_API::cHW& h)
        : gainNorm(m, h), refOsc(m, h), rf1dB(m, h), rf20dB(m, h), rf10dB(m, h), ifVga(m, h), ifAtten(m, h),
          ifChanResp(m, h), rfChanResp(m, h), lfPathGain(m, h), prbsNorm(m, h), highPhase(m, h), lo1Vco(m, h),
          tgVco(m, h), lo1OutputPower(m, h), lo1MFCOutputPower(m, h), lo1VcoFreqOverride(m, h), lo1MFCVgaDac(m, h),
          tgFlatness(m, h), vnaOnePort(m, h) {}
    RFPathGainNormCalibConstant gainNorm;
    RefOscCalibConstant refOsc;
    RFPathRF1dBAttenCalibConstant rf1dB;
    RFPathRF20dBAttenCalibConstant rf20dB;
    RFPathRF10dBAttenCalibConstant rf10dB;
    RFPathIFVGACalibConstant ifVga;
    RFPathIFAttenCalibConstant ifAtten;
    IFChanRespCalibConstant ifChanResp;
    RFChanRespCalibConstant rfChanResp;
    LFPathGainCalibConstant lfPathGain;
    PRBSNormCalibConstant prbsNorm;
    HighPhaseCalibConstant highPhase;
    Lo1VcoCalibConstant lo1Vco;
    TgVcoCalibConstant tgVco;
    Lo1OutputPowerCalibConstant lo1OutputPower;
    Lo1MFCOutputPowerCalibConstant lo1MFCOutputPower;
    Lo1VcoFreqOverrideCalibConstant lo1VcoFreqOverride;
    Lo1MFCVgaDacSetting lo1MFCVgaDac;
    TGFlatnessCalibConstant tgFlatness;
    VNAOnePortCalibConstant vnaOnePort;
};

}  // namespace

const char* FolderName(Part part) {
    switch (part) {
        case Part::Standard: return "standard";
        case Part::Module: return "module";
        case Part::TrackingGenerator: return "tg";
    }
    return "";
}

std::vector<std::string> FileNames(Part part) {
    if (part == Part::TrackingGenerator) return {"qz_tgFlatnessCC.bin", "qz_tgVcoCC.bin", "qz_vnaOnePortCC.bin"};
    std::vector<std::string> names = {
        "qz_rfspGainNormCC.bin", "qz_refOscCC.bin",      "qz_rfspRF1dBAttenCC.bin", "qz_rfspRF20dBAttenCC.bin",
        "qz_rfspIFVGACC.bin",    "qz_rfspIFAttenCC.bin", "qz_ifChanRespCC.bin",     "qz_rfChanRespCC.bin",
        "qz_lfspGainCC.bin",     "qz_prbsNormCalCC.bin", "qz_prbsHighCalCC.bin",    "qz_lo1VcoCC.bin",
        "qz_lo1OutputPowerCC.qzt", "qz_lo1VcoFreqOverride.bin"};
    if (part == Part::Module) {
        names.insert(names.end(), {"qz_rfspRF10dBAttenCC.bin", "qz_lo1MFCOutputPowerCC.qzt",
                                   "qz_lo1MFCVgaDacSetting.bin"});
        for (const GainTable& g : kGainTables) names.emplace_back(g.name);
    }
    return names;
}

ReturnStatus WritePart(Part part, const std::string& folder) {
    const bool module = part == Part::Module;
    Bench b(module);
    // As in the container, every table is built before any is calibrated:
    // each construction clears the class-wide test-station text and
    // normalisation points.
    Tables t(b.manager, b.hw);
    CalibConstantBase::SetTestStationVersion(kTestStation);
    ReturnStatus rc = noError;
    auto run = [&rc](auto&& step) {
        if (rc == noError) rc = step();
    };
    if (part == Part::TrackingGenerator) {
        run([&] { return TGFlatness(t.tgFlatness, folder); });
        run([&] { return Vco(t.tgVco, folder); });
        run([&] { return VNAOnePort(t.vnaOnePort, folder); });
        return rc;
    }
    // The gain normalisation first: its points are what the others start from.
    run([&] { return RFPathGainNorm(t.gainNorm, folder); });
    run([&] { return RefOsc(t.refOsc, folder); });
    run([&] { return RF1dBAtten(t.rf1dB, folder); });
    run([&] { return SwitchedAtten(t.rf20dB, folder); });
    run([&] { return IFStep(t.ifVga, false, folder); });
    run([&] { return IFStep(t.ifAtten, true, folder); });
    run([&] { return IFChanResp(t.ifChanResp, folder); });
    run([&] { return RFChanResp(t.rfChanResp, folder); });
    run([&] { return LFPathGain(t.lfPathGain, module, folder); });
    run([&] { return PRBSComb(t.prbsNorm, PRBSNormCalibConstant::kPRBSCenterFreq, folder); });
    run([&] { return PRBSComb(t.highPhase, HighPhaseCalibConstant::kHighBandCenterFreq, folder); });
    run([&] { return Vco(t.lo1Vco, folder); });
    run([&] { return Lo1OutputPower(t.lo1OutputPower, folder); });
    run([&] { return Lo1VcoFreqOverride(t.lo1VcoFreqOverride, folder); });
    if (module) {
        run([&] { return SwitchedAtten(t.rf10dB, folder); });
        run([&] { return Lo1MFCOutputPower(t.lo1MFCOutputPower, folder); });
        run([&] { return Lo1MFCVgaDac(t.lo1MFCVgaDac, folder); });
        for (const GainTable& g : kGainTables) run([&] { return MFCGainConfigFile(g, folder); });
    }
    return rc;
}

}  // namespace VYXBexel_API::nominal
