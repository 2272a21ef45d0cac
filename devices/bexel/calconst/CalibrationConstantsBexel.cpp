/*
 * Loads the calibration tables from the instrument once, at construction, and then answers
 * questions about them from memory. GetPathGainNorm follows the present frequency and gain
 * settings: it takes the aligned normalisation, lets options and the configuration file alter it,
 * and hands it to the LF or RF sum, which adds the corrections of the attenuators and negates the
 * total. The two status texts walk their own ordered lists, using Expected to skip tables the
 * instrument lacks and Table to find the object behind an identity. The load order matters, since
 * later steps use values read by earlier ones.
 */
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "api/hardware/ConfigFileBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/FrequencyUnits.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

namespace {

using VYX_API::GLOGGER;

// Appends line and "\n" to the terminated text in a buffer of size bytes
// when the whole line fits with its terminator.
void AppendLine(char* text, std::int32_t size, const char* line) {
    // Nothing is written without a buffer of positive size; the test also has to come before the
    // cast, which would turn a negative size into a huge one.
    if (!text || size <= 0) return;
    const std::size_t capacity = static_cast<std::size_t>(size);
    const std::size_t used = strnlen(text, capacity);
    // The added 1 is the line break. With size 10 and 4 characters in use, "abcd" needs 5 and
    // fits, as 9 leaves room for the terminator; "abcde" needs 6, reaches 10 and is left out
    // whole.
    const std::size_t length = std::strlen(line) + 1;
    if (used == capacity || used + length >= capacity) return;
    std::snprintf(text + used, capacity - used, "%s\n", line);
}

}  // namespace

// The tables only receive their references here. Load runs in the body, when every member exists
// and the headrooms already hold their initial values, which Load may then replace.
CalibrationConstantsBexel::CalibrationConstantsBexel(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibrationBaseConstants(manager),
      m_hw(hw),
      m_rfPathIFVGA(manager, hw),
      m_rfPathIFAtten(manager, hw),
      m_refOsc(manager, hw),
      m_rf1dBAtten(manager, hw),
      m_rf20dBAtten(manager, hw),
      m_rf10dBAtten(manager, hw),
      m_ifChanResp(manager, hw),
      m_rfChanResp(manager, hw),
      m_lfPathGain(manager, hw),
      m_rfPathGainNorm(manager, hw),
      m_prbsNorm(manager, hw),
      m_hdrNorm(manager, hw),
      m_highPhase(manager, hw),
      m_tgFlatness(manager, hw),
      m_lo1Vco(manager, hw),
      m_tgVco(manager, hw),
      m_vnaOnePort(manager, hw),
      m_lo1OutputPower(manager, hw),
      m_lo1MFCOutputPower(manager, hw),
      m_lo1VcoFreqOverride(manager, hw),
      m_lo1MFCVgaDac(manager, hw) {
    Load();
}

CalibrationConstantsBexel::~CalibrationConstantsBexel() = default;

// Reads the tables in two groups around the gain normalisation table, then finishes with the steps
// that combine several of them. The HDR normalisation constant is in neither group and is not read
// here.
void CalibrationConstantsBexel::Load() {
    CalibConstantBase* const first[] = {&m_refOsc,      &m_rf1dBAtten,    &m_rf20dBAtten, &m_rf10dBAtten,
                                        &m_rfPathIFVGA, &m_rfPathIFAtten, &m_ifChanResp,  &m_rfChanResp,
                                        &m_lfPathGain};
    // The status is dropped on purpose of the loop: one table that fails to load must not keep the
    // rest from loading. The status texts later report it through its enable flag.
    for (CalibConstantBase* table : first) table->ReadFromDevice();
    // The seeding and the headrooms depend on this read. When it fails, the class-wide table is
    // not seeded here and both headrooms keep their initial 4.0 dB (RF) and 3.0 dB (LF).
    if (m_rfPathGainNorm.ReadFromDevice() == VYX_API::noError) {
        // Seed the class-wide normalisation table with the power-meter
        // levels of both points and restore the measured headrooms.
        for (std::int32_t point = 0; point < 2; ++point) {
            double freq = 0.0;
            float pm = 0.0f, cal = 0.0f, align = 0.0f;
            // Only the frequency and the power-meter level go on; cal and align are there because
            // the call fills them too. A point that cannot be read is skipped without affecting
            // the other.
            if (m_rfPathGainNorm.GetCalibData(point, &freq, &pm, &cal, &align) == VYX_API::noError)
                CalibConstantBase::SetNormAt(freq, pm);
        }
        float lf = 0.0f, rf = 0.0f;
        if (m_rfPathGainNorm.GetHeadroom(&lf, &rf) == VYX_API::noError) {
            SetLFPathHeadroom(lf);
            SetRFPathHeadroom(rf);
        }
    }
    CalibConstantBase* const rest[] = {&m_prbsNorm,       &m_highPhase,         &m_tgFlatness,
                                       &m_lo1Vco,         &m_tgVco,             &m_vnaOnePort,
                                       &m_lo1OutputPower, &m_lo1MFCOutputPower, &m_lo1VcoFreqOverride,
                                       &m_lo1MFCVgaDac};
    for (CalibConstantBase* table : rest) table->ReadFromDevice();
    // Must follow the first group, because the factory PA flag passed here comes from the 10 dB
    // attenuator table.
    m_mfcGainConfig.LoadAll(m_hw.GetDataManager(), m_rf10dBAtten.GetFactoryPAOn());
    // Needs both the 10 dB table and the normalisation table to have been read: the first is
    // corrected, the second supplies the stop temperature.
    m_rf10dBAtten.ApplyTemperatureCorrection(m_rfPathGainNorm.GetStopTemp(), kRF10dBTemperatureCoefficient);
}

// ---- getters

DSPL::iRFPathGainCalibConstant* CalibrationConstantsBexel::GetRFPathGainConstant() { return nullptr; }
// The getters hand out pointers to members, so the container keeps ownership and the pointers die
// with it. They are returned whether or not the table loaded, so a caller has to look at the
// enable flag itself.
DSPL::iRFPathIFVGACalibConstant* CalibrationConstantsBexel::GetRFPathIFVGAConstant() { return &m_rfPathIFVGA; }
DSPL::iRFPathIFAttenCalibConstant* CalibrationConstantsBexel::GetRFPathIFAttenConstant() { return &m_rfPathIFAtten; }
DSPL::iRefOscCalibConstant* CalibrationConstantsBexel::GetRefOscConstant() { return &m_refOsc; }
// There is no combined RF attenuator table here, only the separate 1 dB, 10 dB and 20 dB ones, so
// callers must be ready for null.
DSPL::iRFPathRFAttenCalibConstant* CalibrationConstantsBexel::GetRFPathRFAttenConstant() { return nullptr; }
DSPL::iRFPathRF1dBAttenCalibConstant* CalibrationConstantsBexel::GetRFPathRF1dBAttenConstant() {
    return &m_rf1dBAtten;
}
DSPL::iRFPathRF20dBAttenCalibConstant* CalibrationConstantsBexel::GetRFPathRF20dBAttenConstant() {
    return &m_rf20dBAtten;
}
DSPL::iRFPathRF10dBAttenCalibConstant* CalibrationConstantsBexel::GetRFPathRF10dBAttenConstant() {
    return &m_rf10dBAtten;
}
DSPL::iIFChanRespCalibConstant* CalibrationConstantsBexel::GetIFChanRespConstant() { return &m_ifChanResp; }
DSPL::iRFChanRespCalibConstant* CalibrationConstantsBexel::GetRFChanRespConstant() { return &m_rfChanResp; }
DSPL::iLFPathGainCalibConstant* CalibrationConstantsBexel::GetLFPathGainConstant() { return &m_lfPathGain; }
DSPL::iRFPathGainNormCalibConstant* CalibrationConstantsBexel::GetRFPathGainNormConstant() {
    return &m_rfPathGainNorm;
}
// Null as well: this container has no table for that interface.
DSPL::iIFChanRespNormCalibConstant* CalibrationConstantsBexel::GetIFChanRespNormConstant() { return nullptr; }
DSPL::iPRBSNormCalibConstant* CalibrationConstantsBexel::GetPRBSNormConstant() { return &m_prbsNorm; }
DSPL::iHDRNormConstant* CalibrationConstantsBexel::GetHDRNormConstant() { return &m_hdrNorm; }
DSPL::iHighPhaseCalibConstant* CalibrationConstantsBexel::GetHighPhaseConstant() { return &m_highPhase; }
DSPL::iTGFlatnessCalibConstant* CalibrationConstantsBexel::GetTGFlatnessConstant() { return &m_tgFlatness; }
DSPL::iVcoCalibConstant* CalibrationConstantsBexel::GetLo1VcoConstant() { return &m_lo1Vco; }
DSPL::iVcoCalibConstant* CalibrationConstantsBexel::GetTgVcoConstant() { return &m_tgVco; }
DSPL::iVNAOnePortCalibConstant* CalibrationConstantsBexel::GetVNAOnePortConstant() { return &m_vnaOnePort; }
DSPL::iLo1OutputPowerCalibConstant* CalibrationConstantsBexel::GetLo1OutputPowerConstant() {
    return &m_lo1OutputPower;
}
DSPL::iLo1MFCOutputPowerCalibConstant* CalibrationConstantsBexel::GetLo1MFCOutputPowerConstant() {
    return &m_lo1MFCOutputPower;
}
DSPL::iLo1VcoFreqOverrideCalibConstant* CalibrationConstantsBexel::GetLo1VcoFreqOverrideConstant() {
    return &m_lo1VcoFreqOverride;
}
DSPL::iLo1MFCVgaDacSetting* CalibrationConstantsBexel::GetLo1MFCVgaDacSetting() { return &m_lo1MFCVgaDac; }

// ---- which tables the instrument has, and the two status texts

bool CalibrationConstantsBexel::Expected(Listed id) {
    const VYX_API::HardwareInfo* info = m_hw.GetHardwareInfo();
    // Without hardware information no table can be ruled out, so each one counts as expected and a
    // missing one is reported.
    if (!info) return true;
    switch (id) {
        case Listed::Lo1OutputPower: return info->PcbRevision >= 7;
        // An exact match, unlike the neighbouring revision tests: with the MFC present, revision 9
        // expects this table, while revisions 8 and 10 do not.
        case Listed::Lo1MFCOutputPower: return info->MfcPresent && info->PcbRevision == 9;
        case Listed::Lo1VcoFreqOverride: return info->PcbRevision > 10;
        case Listed::RF10dBAtten:
        case Listed::MFCGainConfig: return info->MfcPresent;
        // The limit is strict, so an instrument that ends at exactly 4e9 does not expect the
        // table.
        case Listed::HighPhase: return info->MaxCenterFreq > 4e9;
        case Listed::TGFlatness:
        case Listed::TgVco:
        case Listed::VNAOnePort: return info->TgPresent;
        default: return true;
    }
}

// Both status texts take a null result as the sign to ask m_mfcGainConfig instead. A new Listed
// value therefore needs a case here, or it would be reported as the MFC gain configuration.
CalibConstantBase* CalibrationConstantsBexel::Table(Listed id) {
    switch (id) {
        case Listed::Lo1OutputPower: return &m_lo1OutputPower;
        case Listed::Lo1MFCOutputPower: return &m_lo1MFCOutputPower;
        case Listed::Lo1VcoFreqOverride: return &m_lo1VcoFreqOverride;
        case Listed::Lo1Vco: return &m_lo1Vco;
        case Listed::RefOsc: return &m_refOsc;
        case Listed::RF1dBAtten: return &m_rf1dBAtten;
        case Listed::RF20dBAtten: return &m_rf20dBAtten;
        case Listed::RF10dBAtten: return &m_rf10dBAtten;
        case Listed::MFCGainConfig: return nullptr;
        case Listed::RFPathIFVGA: return &m_rfPathIFVGA;
        case Listed::RFPathIFAtten: return &m_rfPathIFAtten;
        case Listed::IFChanResp: return &m_ifChanResp;
        case Listed::RFChanResp: return &m_rfChanResp;
        case Listed::LFPathGain: return &m_lfPathGain;
        case Listed::RFPathGainNorm: return &m_rfPathGainNorm;
        case Listed::PRBSNorm: return &m_prbsNorm;
        case Listed::HighPhase: return &m_highPhase;
        case Listed::TGFlatness: return &m_tgFlatness;
        case Listed::TgVco: return &m_tgVco;
        case Listed::VNAOnePort: return &m_vnaOnePort;
    }
    return nullptr;
}

ReturnStatus CalibrationConstantsBexel::GetCalibConstantFilesErrorString(char* text, std::int32_t size) {
    if (!text || size <= 0) return VYX_API::noError;
    // Cleared before the simulation test, so that the caller gets a terminated, empty text on that
    // path too and AppendLine finds a valid end to append to.
    text[0] = '\0';
    if (m_manager->GetSimMode()) return VYX_API::noError;
    static constexpr Listed kOrder[] = {
        Listed::Lo1OutputPower, Listed::Lo1MFCOutputPower, Listed::Lo1VcoFreqOverride, Listed::Lo1Vco,
        Listed::RefOsc,         Listed::RF1dBAtten,        Listed::RF20dBAtten,        Listed::RF10dBAtten,
        Listed::MFCGainConfig,  Listed::RFPathIFVGA,       Listed::RFPathIFAtten,      Listed::IFChanResp,
        Listed::RFChanResp,     Listed::LFPathGain,        Listed::RFPathGainNorm,     Listed::PRBSNorm,
        Listed::HighPhase,      Listed::TGFlatness,        Listed::TgVco,              Listed::VNAOnePort};
    for (Listed id : kOrder) {
        // A table the instrument does not have is no error and gets no line.
        if (!Expected(id)) continue;
        if (CalibConstantBase* table = Table(id)) {
            // A disabled table is listed by description alone; whether it is absent or was loaded
            // but is unusable can be told from GetCalibConstantFilesVersion.
            if (!table->GetEnable()) AppendLine(text, size, table->GetDescription());
        } else {
            m_mfcGainConfig.AppendStatus(text, size);
        }
    }
    return VYX_API::noError;
}

ReturnStatus CalibrationConstantsBexel::GetCalibConstantFilesVersion(char** names, char** versions,
                                                                     std::int32_t* count) {
    // Checked before anything is written, so on this error the count keeps the caller's value.
    if (!names || !versions || !count) return VYX_API::errorParameter;
    // Nearly the order of the error text, but here the two IF tables come before the reference
    // oscillator and the RF attenuators. The order decides which array slot each table gets.
    static constexpr Listed kOrder[] = {
        Listed::Lo1OutputPower, Listed::Lo1MFCOutputPower, Listed::Lo1VcoFreqOverride, Listed::Lo1Vco,
        Listed::RFPathIFVGA,    Listed::RFPathIFAtten,     Listed::RefOsc,             Listed::RF1dBAtten,
        Listed::RF20dBAtten,    Listed::RF10dBAtten,       Listed::MFCGainConfig,      Listed::IFChanResp,
        Listed::RFChanResp,     Listed::LFPathGain,        Listed::RFPathGainNorm,     Listed::PRBSNorm,
        Listed::HighPhase,      Listed::TGFlatness,        Listed::TgVco,              Listed::VNAOnePort};
    std::int32_t n = 0;
    for (Listed id : kOrder) {
        // The list has 20 entries, as many as kMaxVersionEntries, so today this does not cut
        // anything off. It protects the caller's arrays if the list grows.
        if (n == kMaxVersionEntries) break;
        if (!Expected(id)) continue;
        char* name = names[n];
        char* version = versions[n];
        // The slot is counted before it is filled, so a null name or version pointer leaves that
        // text out but does not shift the entries after it. Skipped tables take no slot, so the
        // entries stay contiguous.
        ++n;
        CalibConstantBase* table = Table(id);
        if (!table) {
            m_mfcGainConfig.GetVersionEntry(name, version, kVersionNameSize, kVersionTextSize);
            continue;
        }
        if (name) std::snprintf(name, kVersionNameSize, "%s", table->GetDescription());
        if (!version) continue;
        // Three outcomes: an enabled table shows its version, one that was loaded but is not
        // enabled shows the version with the highest accepted one, and the rest show MISSING. With
        // version 5 read and 3 expected, a disabled table gives "5 (INVALID, EXPECTED <= 3)".
        if (table->GetEnable())
            std::snprintf(version, kVersionTextSize, "%d", table->GetVersionRead());
        else if (table->IsLoaded())
            std::snprintf(version, kVersionTextSize, "%d (INVALID, EXPECTED <= %d)", table->GetVersionRead(),
                          table->GetExpectedVersion());
        else
            std::snprintf(version, kVersionTextSize, "MISSING");
    }
    *count = n;
    return VYX_API::noError;
}

// ---- path-gain normalisation

double CalibrationConstantsBexel::GetPathGainNorm() {
    VYX_API::GlobalLogger& log = GLOGGER();
    // With the bypass option or in calibration mode the answer is 0 dB, and neither the tables nor
    // the configuration file are consulted, so even a configured total has no effect.
    if (log.isSetCurrentOptionMask(VYX_API::OPT_BYPASS_CW_ADJUST) || m_manager->GetCalibrationMode()) return 0.0;
    const VYX_API::FreqSettings* freq = m_hw.GetHWSettings();
    const VYX_API::GainSettings* gain = m_hw.GetGainSettings();
    // Both settings are dereferenced below; without either there is nothing to compute from, and 0
    // dB is returned.
    if (!freq || !gain) return 0.0;
    const bool logging = log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL);

    // The second argument picks the alignment point: 0 for the LF path, 1 for the RF path.
    double norm = m_rfPathGainNorm.AlignCW(gain->PreampEnable, freq->LFPath ? 0 : 1);
    // With an external LO1 the reading of the hardware object takes the place of the aligned
    // value. The cast is needed because m_hw is held as the general cHW; for another hardware type
    // the normalisation becomes 0.
    if (log.isSetCurrentOptionMask(VYX_API::OPT_USE_EXTERNAL_LO1)) {
        auto* bexel = dynamic_cast<cHWBexel*>(&m_hw);
        norm = bexel ? bexel->ExternalLO1Reading() : 0.0;
    }
    if (logging) log.logMessage(VYX_API::LOG_APPLY_CAL, "PathGainNorm(LF=%d) = %1.3f dB", freq->LFPath ? 1 : 0, norm);
    VYX_API::HwConfigSettings config{};
    VYX_API::ConfigFileBase* configFile = m_hw.GetConfigFile();
    const bool haveConfig = configFile && configFile->GetSettings(&config);
    // Normalisation is dropped only when the configuration file names the setting and turns it
    // off; an absent setting leaves it on. The log line above was written earlier and still shows
    // the value before this.
    if (haveConfig && config.ApplyGainNormSet && !config.ApplyGainNorm) norm = 0.0;

    const double result = freq->LFPath ? LFPathGain(*freq, *gain, norm) : RFPathGain(*freq, *gain, norm);
    if (logging) log.logMessage(VYX_API::LOG_APPLY_CAL, "totalPathGain = %1.3f dB", result);
    // A configured total replaces the whole result, sign included. It is applied last, so the log
    // still shows what the tables gave.
    if (haveConfig && config.TotalPathGainSet) return config.TotalPathGain;
    return result;
}

// Sums the LF corrections of the three attenuators for the current preamp state. Unlike the RF
// path, it adds no IF VGA or IF attenuator correction.
double CalibrationConstantsBexel::LFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain,
                                             double norm) {
    VYX_API::GlobalLogger& log = GLOGGER();
    const bool logging = log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL);
    const bool preamp = gain.PreampEnable;
    const double cf = freq.CenterFreq;
    // Rounds to the nearest whole MHz by adding half and cutting off: 12.4 MHz gives 12 and 12.5
    // MHz gives 13. Here the value is only logged; the lookups below use the unrounded centre
    // frequency.
    const double rounded = std::trunc((freq.TunedCenterFreq + 0.5 * kMHz) / kMHz) * kMHz;
    if (logging)
        log.logMessage(VYX_API::LOG_APPLY_CAL, "CF: %1.6f MHz,  Tuned CF: %1.6f MHz,  Rounded CF: %1.6f MHz",
                       cf / kMHz, freq.TunedCenterFreq / kMHz, rounded / kMHz);
    const double a = m_lfPathGain.RFAttn1_dB(preamp, static_cast<float>(gain.RF1dBAttenSetting), cf);
    // The 20 dB and 10 dB steps count only when switched in, while the 1 dB table above is asked
    // at every setting, 0 included.
    const double b = gain.RF20dBAttenSetting ? m_lfPathGain.GetAttenGainAlt_dB(preamp, true, cf) : 0.0;
    const double c = gain.MFC10dBAttenSetting ? m_lfPathGain.GetAttenGain_dB(preamp, true, cf) : 0.0;
    if (logging) {
        log.logMessage(VYX_API::LOG_APPLY_CAL, "LF1dB(preamp=%d, att=%1.0f, cf=%1.3f MHz)=%1.3f dB", preamp ? 1 : 0,
                       gain.RF1dBAttenSetting, cf / kMHz, a);
        log.logMessage(VYX_API::LOG_APPLY_CAL, "LF20dB(preamp=%d, using 20=%d, cf=%1.3f MHz)=%1.3f dB",
                       preamp ? 1 : 0, gain.RF20dBAttenSetting ? 1 : 0, cf / kMHz, b);
        log.logMessage(VYX_API::LOG_APPLY_CAL, "LF10dB(preamp=%d, using 10=%d, cf=%1.3f MHz)=%1.3f dB",
                       preamp ? 1 : 0, gain.MFC10dBAttenSetting ? 1 : 0, cf / kMHz, c);
    }
    // The sign turns the summed path gain into the correction for it, so norm ends up added. With
    // a = -10.2, b = c = 0 and norm = 0.3 the result is 10.5 dB.
    return -(a + b + c - norm);
}

// Sums the RF front-end corrections, which depend on whether the MFC is installed and the filter
// band is a high one, and then adds the IF corrections common to both cases.
double CalibrationConstantsBexel::RFPathGain(const VYX_API::FreqSettings& freq, const VYX_API::GainSettings& gain,
                                             double norm) {
    VYX_API::GlobalLogger& log = GLOGGER();
    const bool logging = log.isSetCurrentLogMask(VYX_API::LOG_APPLY_CAL);
    const bool preamp = gain.PreampEnable;
    const bool in10 = gain.MFC10dBAttenSetting;
    const bool in20 = gain.RF20dBAttenSetting;
    const double atten = gain.RF1dBAttenSetting;
    // Same rounding as in LFPathGain, but here the table lookups depend on it: the RF tables are
    // asked at the whole MHz nearest the tuned centre frequency.
    const double rounded = std::trunc((freq.TunedCenterFreq + 0.5 * kMHz) / kMHz) * kMHz;
    if (logging)
        log.logMessage(VYX_API::LOG_APPLY_CAL, "CF: %1.6f MHz,  Tuned CF: %1.6f MHz,  Rounded CF: %1.6f MHz",
                       freq.CenterFreq / kMHz, freq.TunedCenterFreq / kMHz, rounded / kMHz);
    const bool mfc = m_hw.GetMFCInstalled();
    // These start at zero because each branch fills only its own terms and the final sum takes
    // them all.
    double m = 0.0, d = 0.0, r1 = 0.0, r20 = 0.0;
    if (mfc && m_hw.IsHighBandIndex(freq.FilterBand)) {
        // The MFC configuration is looked up by the total attenuation, not by separate steps: a 1
        // dB attenuator setting of 5 with both the 10 dB and 20 dB steps in gives 35. Adding r1 or
        // r20 as well would count the same attenuation twice, so they stay 0 in this branch.
        const double total = atten + (in10 ? 10.0 : 0.0) + (in20 ? 20.0 : 0.0);
        m = m_mfcGainConfig.GetRelativeGain_dB(rounded, preamp, total);
        // The baseline uses the preamp state only if the factory PA flag is set as well; otherwise
        // it is taken with the preamp off, whatever the present setting.
        d = m_rf10dBAtten.Gain_dB(m_rf10dBAtten.GetFactoryPAOn() && preamp, in10, rounded);
        if (logging)
            log.logMessage(VYX_API::LOG_APPLY_CAL,
                           "10dB baseline: %1.3f dB   MFC CF:%1.3f MHz: preamp:%d, rfAtten:%1.0f --> "
                           "mfcRelativeGain=%1.3f dB",
                           d, rounded / kMHz, preamp ? 1 : 0, total, m);
    } else {
        // With the MFC installed the 10 dB path contributes whether its step is in or out, as in10
        // is passed on to the table; without the MFC, d stays 0.
        if (mfc) {
            d = m_rf10dBAtten.Gain_dB(preamp, in10, rounded);
            if (logging)
                log.logMessage(VYX_API::LOG_APPLY_CAL, "RF10dB(preamp=%d, using 10=%d, cf=%1.3f MHz)=%1.3f dB",
                               preamp ? 1 : 0, in10 ? 1 : 0, rounded / kMHz, d);
        }
        // Without the MFC the 1 dB table is asked even at 0 dB. With it, a setting of 0 adds
        // nothing here and the 10 dB table alone gives that part of the path.
        if (!mfc || atten > 0.0) r1 = m_rf1dBAtten.Gain_dB(preamp, atten, rounded);
        if (in20) r20 = m_rf20dBAtten.Gain_dB(preamp, true, rounded);
        if (logging) {
            log.logMessage(VYX_API::LOG_APPLY_CAL, "RF1dB(preamp=%d, att=%1.0f, cf=%1.3f MHz)=%1.3f dB",
                           preamp ? 1 : 0, atten, rounded / kMHz, r1);
            log.logMessage(VYX_API::LOG_APPLY_CAL, "RF20dB(preamp=%d, using 20=%d, cf=%1.3f MHz)=%1.3f dB",
                           preamp ? 1 : 0, in20 ? 1 : 0, rounded / kMHz, r20);
        }
    }
    // The IF stages follow in both branches, so their corrections are looked up from the settings
    // alone, without a frequency.
    const double v = m_rfPathIFVGA.GetGainCorrection_dB(gain.IFVGASetting);
    const double t = m_rfPathIFAtten.GetAttenCorrection_dB(gain.IFAttenSetting);
    if (logging)
        log.logMessage(VYX_API::LOG_APPLY_CAL, "IFVGA(%1.1f)=%1.3f dB   IFATTN(%1.1f)=%1.3f dB", gain.IFVGASetting, v,
                       gain.IFAttenSetting, t);
    // Negated as in LFPathGain. With r1 = 1.0, d = -9.8, v = 0.2, t = -0.1, norm = 0.5 and the
    // others 0, the sum is -9.2 and the result 9.2 dB.
    return -(m + r1 + r20 + d + v + t - norm);
}

// ---- tracking-generator level and headrooms

void CalibrationConstantsBexel::GetTgFlatnessGain(double frequency, double level, int* outputPower,
                                                  int* attenuation, int* dacValue) {
    // The flatness table works out all three outputs; nothing is checked or changed on the way.
    m_tgFlatness.Gain_dB(frequency, level, outputPower, attenuation, dacValue);
}

// Called by Load with the stored headroom and open to later updates; the value is taken as it
// comes, without a range check.
void CalibrationConstantsBexel::SetRFPathHeadroom(double dB) {
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_REF_CALC))
        log.logMessage(VYX_API::LOG_REF_CALC, "Updating RF Path headroom from %1.2f dB to %1.2f dB", m_rfPathHeadroom,
                       dB);
    // Stored after logging, since the message shows the old value next to the new one.
    m_rfPathHeadroom = dB;
}

void CalibrationConstantsBexel::SetLFPathHeadroom(double dB) {
    VYX_API::GlobalLogger& log = GLOGGER();
    if (log.isSetCurrentLogMask(VYX_API::LOG_REF_CALC))
        log.logMessage(VYX_API::LOG_REF_CALC, "Updating LF Path headroom from %1.2f dB to %1.2f dB", m_lfPathHeadroom,
                       dB);
    m_lfPathHeadroom = dB;
}

double CalibrationConstantsBexel::GetPathHeadroom(bool lf) { return lf ? m_lfPathHeadroom : m_rfPathHeadroom; }

}  // namespace VYXBexel_API
