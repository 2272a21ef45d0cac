/*
 * Produces simulated acquisition records in place of an instrument. Each of the three Simulate
 * calls checks its arguments and lets MakeRecord fill m_record, then copies the record out or
 * takes its real part. MakeRecord first takes settings from given strings or the control file,
 * then rebuilds the signal generator if the settings or the sampling changed. The record comes
 * from a tone comb, a recording, MATLAB commands or the generator itself. An empty m_record means
 * that no source has delivered yet, and the generator or zeros then fill it.
 */
#include "meascore/SimulatedAcquisition.h"

#include "sigcore/dsp/ArbRateResampler.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/dsp/OFDMSigGen.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/utils/JIQReader.h"
#include "sigcore/utils/MatlabAccess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DSPL {

namespace {

constexpr double kDefaultCombSpacingHz = 10e6;
constexpr double kScopeToneHz = 100e6;
// Limits on what numbers from the control text may ask of the generators:
// samples per symbol, shaping-filter taps, samples of a pulse period or
// triangle period, and the OFDM burst's rate relative to the output rate.
constexpr double kMaxSamplesPerSymbol = 65536.0;
constexpr double kMinSamplesPerSymbol = 0.5;
constexpr double kMaxShapingTaps = double{1 << 22};
// At 100 MHz this allows a period of about 0.67 s.
constexpr double kMaxPeriodSamples = double{1 << 26};
constexpr double kMaxRateRatio = 1000.0;
// Resampling of recordings and MATLAB data: output rate / source rate.
constexpr double kMinResampleRatio = 1e-6;
constexpr double kMaxResampleRatio = 1e6;

using Sim = SimSignalSettings;

bool Finite(double v) { return std::isfinite(v); }

// Integer part of v, 0 when v is no number or outside the int range.
int IntegerPart(double v) {
    // Written as a negated comparison so that NaN, which fails the comparison, also gives 0.
    // Converting NaN or an out-of-range value to int would be undefined.
    if (!(std::fabs(v) < 2147483648.0)) return 0;
    return static_cast<int>(std::trunc(v));
}

// Relies on the codes from AM to PULSECHIRP being contiguous; a new keyword code placed between
// them would be treated as modulated.
bool IsModulated(int type) { return type >= Sim::AM && type <= Sim::PULSECHIRP; }

bool SymbolRateUsable(double sampleRate, double symbolRate) {
    if (!Finite(symbolRate) || symbolRate <= 0.0) return false;
    const double sps = sampleRate / symbolRate;
    // A symbol rate of 1 MHz sampled at 100 MHz gives 100 samples per symbol and passes.
    return sps >= kMinSamplesPerSymbol && sps <= kMaxSamplesPerSymbol;
}

// Case-insensitive search of an extension; npos when absent.
std::size_t FindExtension(const std::string& text, const char* ext) {
    const std::size_t n = std::strlen(ext);
    // Finds the first occurrence, which need not be at the end, since a number may follow the
    // extension. ext must be given in lower case because just the text is folded.
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k)
            same = std::tolower(static_cast<unsigned char>(text[i + k])) == ext[k];
        if (same) return i;
    }
    return std::string::npos;
}

// The number after the extension (0 when absent or no number), limited to
// the int range.
int EntryNumber(const std::string& rest) {
    const char* begin = rest.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // Leading blanks are skipped and text after the digits is ignored, so " 3 x" gives 3. Numbers
    // too long for strtoll come back as its limits and are cut by the tests below.
    if (end == begin) return 0;
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL) return -2147483647;
    return static_cast<int>(v);
}

}  // namespace

SimulatedAcquisition::SimulatedAcquisition(std::string controlFile, MatlabServerConnector& matlab)
    : m_controlFile(std::move(controlFile)), m_matlab(matlab) {}

SimulatedAcquisition::~SimulatedAcquisition() = default;

// ---- settings ---------------------------------------------------------------------------------

void SimulatedAcquisition::SetParamStrings(const char* line1, const char* line2, const char* line3) {
    const char* given[3] = {line1, line2, line3};
    for (int i = 0; i < 3; ++i) {
        const char* s = given[i] ? given[i] : "";
        m_lines[i].assign(s, strnlen(s, SimControlFile::kLineChars));
    }
    // The lines are just stored here; the next simulation call parses them in TakeSettings.
    m_stringsGiven = true;
}

bool SimulatedAcquisition::ParseLines() {
    // Parses into a copy because Parse clears the numbers even when it rejects the text;
    // m_settings changes only on a valid result.
    SimSignalSettings parsed = m_settings;
    const auto result = SimSignalSettings::Parse(m_lines[0].c_str(), m_lines[1].c_str(), m_lines[2].c_str(), parsed);
    if (result == SimSignalSettings::ParseResult::Valid) {
        m_settings = parsed;
        return true;
    }
    if (result == SimSignalSettings::ParseResult::NoRead) m_fileControl = false;
    return false;
}

// Picks one source per call: waiting strings first, then the settings already held once file
// control has ended, then the file. valid says whether m_settings may stay, while changed, the
// return value, says that new text was accepted. Rejected text therefore returns false although
// the settings fall back to the defaults.
bool SimulatedAcquisition::TakeSettings() {
    bool valid = false;
    bool changed = false;
    if (m_stringsGiven) {
        m_stringsGiven = false;
        // Strings end file control, and nothing here turns it on again.
        m_fileControl = false;
        valid = changed = ParseLines();
    } else if (!m_fileControl) {
        // Keeps whatever the last call settled on, including the defaults left by a missing file
        // or by NOREAD.
        valid = true;
    } else {
        // The first call reads the file whatever time it carries.
        const bool haveStamp = !m_firstCall;
        SimControlFile::Stamp stamp;
        if (!m_controlFile.Look(stamp)) {
            m_fileControl = false;
        } else if (haveStamp && stamp == m_stamp) {
            valid = true;
        } else if (!m_controlFile.ReadLines(m_lines, stamp)) {
            m_fileControl = false;
        } else {
            // Stored before parsing, so text that proves invalid is not parsed again at the same
            // time stamp; the defaults stay in force until the file changes.
            m_stamp = stamp;
            valid = changed = ParseLines();
        }
    }
    m_firstCall = false;
    if (!valid) m_settings = SimSignalSettings::Default();
    return changed;
}

// ---- the RF record ------------------------------------------------------------------------------

bool SimulatedAcquisition::MakeRecord(int numSamples, double sampleRate, double centerFreq, double span,
                                      bool scope) {
    // The centre frequency is not compared because the generator is not built from it: tone offset
    // and comb are worked out anew at each call. The sample count matters as it sets the size of
    // the comb's FFT.
    const bool parametersChanged =
        numSamples != m_prevSamples || !(sampleRate == m_prevRate) || !(span == m_prevSpan);
    m_prevSamples = numSamples;
    m_prevRate = sampleRate;
    m_prevSpan = span;
    m_settingsChanged = TakeSettings();

    if (!(Finite(sampleRate) && sampleRate > 0.0 && Finite(centerFreq) && Finite(span) && span >= 0.0)) {
        m_record.Resize(0);
        return false;
    }

    SimSignalSettings& s = m_settings;
    // The scope record is centred at 0, so a comb or a centre-relative tone is replaced by one
    // absolute tone at 100 MHz. This must precede the comparison with m_builtFor below, which then
    // notices the replacement.
    if (scope && (s.signalType == Sim::CWMULTI || s.signalType == Sim::CWREL)) {
        s.signalType = Sim::CWABS;
        s.p[0] = kScopeToneHz;
    }

    // A generator made for other settings (the built-in default after invalid
    // text, the scope rewrite) would run the wrong signal type: rebuild then too.
    const bool rebuild = parametersChanged || m_settingsChanged || !m_generator || s != m_builtFor;
    if (rebuild) {
        m_generator.reset();
        m_combFft.reset();
        // Both branches have to leave the record empty, since its size is tested further down to
        // see whether a source has filled it.
        m_record.Del();
    } else {
        m_record.Resize(0);
    }
    if (!m_generator) CreateGenerator(sampleRate, scope);

    switch (s.signalType) {
        case Sim::FILELIST: MakeFileListRecord(numSamples, sampleRate); break;
        case Sim::MATLAB: MakeMatlabRecord(numSamples, sampleRate); break;
        case Sim::CWMULTI: MakeComb(numSamples, sampleRate, centerFreq, span); break;
        case Sim::CWABS:
        case Sim::CWREL: {
            if (!m_generatorUsable) break;
            // CWREL counts the centre as 0.
            const double offset = s.signalType == Sim::CWABS ? s.p[0] - centerFreq : s.p[0];
            m_generator->SetParameters_CW(offset);
            if (std::fabs(offset) > span / 2.0) m_generator->GenerateNoise(m_record, numSamples);
            break;
        }
        default: break;
    }

    // Reached with an empty record by modulated signals, the OFDM burst and tones inside the span.
    // If the generator was judged unusable, zeros take its place so the caller still gets
    // numSamples samples.
    if (m_record.GetSize() == 0) {
        if (m_generatorUsable) {
            m_generator->GenerateSignal(m_record, numSamples, true);
        } else {
            m_record.Resize(numSamples);
            m_record.SetZero();
        }
    }
    return true;
}

void SimulatedAcquisition::CreateGenerator(double sampleRate, bool scope) {
    SimSignalSettings& s = m_settings;
    // The OFDM object must be created for exactly this type, because the static_cast further down
    // relies on it.
    if (s.signalType == Sim::WLAN_AG) {
        m_generator = std::make_unique<OFDMSigGen>();
    } else {
        m_generator = std::make_unique<BasebandSigGen>();
    }
    BasebandSigGen& g = *m_generator;
    if (scope && (s.signalType == Sim::CWABS || s.signalType == Sim::CWREL)) s.freqOffset = 0.0;
    g.SetBasicParameters(sampleRate, s.signalLevel, s.noiseLevel, s.freqOffset, s.randomPhase);

    const double* p = s.p;
    const int type = s.signalType;
    if (type == Sim::CWABS || type == Sim::CWREL) {
        g.SetSignalType(BasebandSigGen::CW);
    } else if (IsModulated(type)) {
        // The keyword codes run parallel to the generator's types, five above.
        g.SetSignalType(static_cast<BasebandSigGen::SignalType>(type - Sim::AM + BasebandSigGen::AM));
        // The comparisons form a ladder over the ascending keyword codes, so each branch needs
        // just its upper bound.
        if (type <= Sim::PM) {
            g.SetParameters_AM_FM_PM(p[0], p[1]);
        } else if (type <= Sim::QAM256) {
            g.SetParameters_PSK_QAM(p[0], p[1]);
        } else if (type <= Sim::FSK16) {
            g.SetParameters_FSK(p[0], p[1], p[2] > 0.0);
        } else {
            g.SetParameters_Pulse(p[0], p[1], type == Sim::PULSECHIRP ? p[2] : 0.0);
        }
    } else if (type == Sim::WLAN_AG) {
        // A small p1 names the constellation size; the bandwidth then follows in p2.
        if (std::fabs(s.p[0]) < 1000.0) {
            const int size = IntegerPart(s.p[0]);
            const int mcs = size == 4 ? OFDMSigGen::Mcs12Mbps
                            : size == 16 ? OFDMSigGen::Mcs36Mbps
                            : size == 64 ? OFDMSigGen::Mcs54Mbps
                                         : OFDMSigGen::Mcs6Mbps;
            s.p[0] = s.p[1];
            s.p[1] = mcs;
        }
        static_cast<OFDMSigGen&>(g).SetParameters(s.p[0], static_cast<OFDMSigGen::McsType>(IntegerPart(s.p[1])),
                                                  s.p[2]);
    }
    m_generatorUsable = GeneratorCanRun(sampleRate);
    // Recorded after the changes made to s above; a copy taken earlier would differ from
    // m_settings at the next call and force a rebuild each time.
    m_builtFor = s;
}

// Checks the numbers from the control text before any signal is generated, so that a value that is
// not finite or asks for a huge filter or period gives zeros instead. Types without numbers of
// their own to check pass once the levels and the frequency offset are finite.
bool SimulatedAcquisition::GeneratorCanRun(double fs) const {
    const SimSignalSettings& s = m_settings;
    const double* p = s.p;
    if (!Finite(s.signalLevel) || !Finite(s.noiseLevel) || !Finite(s.freqOffset)) return false;
    const int type = s.signalType;
    if (type == Sim::CWABS || type == Sim::CWREL) return Finite(p[0]);
    if (type >= Sim::AM && type <= Sim::PM) {
        if (!Finite(p[0]) || !Finite(p[1])) return false;
        // At 100 MHz a p1 of -10 means 1e7 samples per triangle and passes, while -1 means 1e8 and
        // is refused.
        return p[0] >= 0.0 || fs / -p[0] <= kMaxPeriodSamples;  // negative: a triangle of that rate
    }
    if (type >= Sim::BPSK && type <= Sim::QAM256) {
        if (!SymbolRateUsable(fs, p[0]) || !Finite(p[1]) || p[1] < 0.0 || p[1] > 1.0) return false;
        // Estimates the length of the shaping filter. At 100 samples per symbol and p2 = 0.22 it
        // is 8.75 * 100 / 0.22, about 3977 taps. The floor of 0.001 keeps p2 = 0 from dividing by
        // zero: the same case then counts 875000 taps and still passes.
        const double sps = std::max(2.0, std::ceil(fs / p[0]));
        return 8.75 * sps / std::max(p[1], 0.001) <= kMaxShapingTaps;
    }
    if (type >= Sim::FSK2 && type <= Sim::FSK16) return SymbolRateUsable(fs, p[0]) && Finite(p[1]);
    if (type == Sim::PULSECW || type == Sim::PULSECHIRP) {
        if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2])) return false;
        // The period is p2, or 1.05 times the size of p1 if that is longer. With p1 = 1 ms and p2
        // = 10 ms at 100 MHz it is 1e6 samples.
        const double period = std::max(std::fabs(p[0]) * 1.05, p[1]);
        return fs * period <= kMaxPeriodSamples;
    }
    if (type == Sim::WLAN_AG) {
        double bandwidth = p[0];
        if (!Finite(bandwidth) || !Finite(p[2]) || p[2] > 1.0) return false;
        // A negative p1 is multiplied by 64 in size: -312500 gives 20 MHz. Results below 1000
        // count as 20 MHz, and the OFDM rate is twice the bandwidth, so an output at 100 MHz has a
        // ratio of 100 / 40 = 2.5.
        if (bandwidth < 0.0) bandwidth *= -64.0;
        const double ofdmRate = 2.0 * (bandwidth >= 1000.0 ? bandwidth : 20e6);
        const double ratio = fs / ofdmRate;
        return ratio <= kMaxRateRatio && ratio >= 1.0 / kMaxRateRatio;
    }
    return true;
}

// ---- the CW comb --------------------------------------------------------------------------------

void SimulatedAcquisition::MakeComb(int numSamples, double fs, double centre, double span) {
    // Rounds the length up to a power of two for the FFT: 1000 samples give order 10 and N = 1024.
    // The callers limit numSamples, which keeps the shift in range.
    int order = 0;
    while ((1 << order) < numSamples) ++order;
    const int N = 1 << order;
    m_record.Resize(N);
    m_record.SetZero();

    const SimSignalSettings& s = m_settings;
    const double spacing = s.p[0] > 0.0 ? s.p[0] : kDefaultCombSpacingHz;
    // Inverse of 20 log10(v) + 10: a level of -10 gives 10^(-1) = 0.1 per tone.
    const float a = static_cast<float>(std::pow(10.0, (s.signalLevel - 10.0) / 20.0));
    const double binWidth = fs / N;
    // Tones beyond about one sample rate from the centre fall on no bin.
    const double first = std::max(centre - span / 2.0, centre - fs - binWidth);
    const double last = std::min(centre + span / 2.0, centre + fs);
    if (Finite(spacing) && first <= last) {
        // Tones sit at multiples of the spacing counted from 0 Hz, not from the centre. With the
        // band starting at 985 MHz and a 10 MHz spacing, k starts at 99, the tone at 990 MHz.
        double k = std::ceil(first / spacing);
        for (double f = k * spacing; f <= last; f = k * spacing) {
            const double x = N * (f - centre) / fs;
            const double raw = std::trunc(x);
            if (raw >= -N && raw < N) {
                // Negative frequencies occupy the upper half of an FFT. With 100 kHz bins and N =
                // 1024, a tone 10 MHz below the centre has raw = -100 and goes to bin 924.
                const int bin = static_cast<int>(raw < 0.0 ? raw + N : raw);
                // A phase growing with the square of the bin spreads the tones in time, so they do
                // not all peak at one instant. The square is taken in float because an int would
                // overflow from bin 46341 on.
                const float phi = 3.14159265f * (static_cast<float>(bin) * static_cast<float>(bin)) /
                                  static_cast<float>(N);
                m_record[bin] = Cplx32{a * std::cos(phi), a * std::sin(phi)};
            }
            // Every tone up to the next bin boundary lands on the same bin:
            // step past them (raw is truncated toward zero).
            const double boundary = centre + (raw + (raw >= 0.0 ? 1.0 : 0.0)) * binWidth;
            // Jumps to just short of the edge, one tone early to allow for rounding, but advances
            // at least one tone. With a 1 Hz spacing and 100 kHz bins this saves about 100000
            // passes per bin.
            double next = std::max(k + 1.0, std::floor(boundary / spacing) - 1.0);
            if (!(next * spacing > f)) {
                // Tones closer than the precision of k: the first k past the boundary.
                next = std::ceil(boundary / spacing);
                for (int i = 0; i < 64 && !(next * spacing > boundary); ++i) next = std::nextafter(next, INFINITY);
            }
            // Without progress in frequency the loop would not end, so it stops here.
            if (!(next * spacing > f)) break;
            k = next;
        }
    }

    // The plan is kept between calls; MakeRecord drops it when the sample count changes, and so
    // the order always fits.
    if (!m_combFft) m_combFft = std::make_unique<FFT>(order, FftScaleFwdByN, DSPLAlgFast, false);
    m_combFft->Inverse(m_record);
    m_record.Resize(numSamples);
    // Noise is added after the transform and the cut to numSamples, so it covers just the samples
    // that are delivered.
    m_generator->AddNoise(m_record);

    if (++m_combCalls >= kCombSpikePeriod) {
        m_combCalls = 0;
        // Every kCombSpikePeriod-th comb record is scaled as a whole, noise included. The count is
        // doubled because each complex sample is two floats.
        TargetLib::MulC_32f_I(kCombSpikeGain, reinterpret_cast<float*>(m_record.GetPtr()), 2 * numSamples);
    }
}

// ---- recordings and MATLAB data -----------------------------------------------------------------

void SimulatedAcquisition::Ones(int numSamples) { m_record.Set(Cplx32{1.0f, 0.0f}, numSamples); }

// Uses one list entry per call, in turn, and reads the list again each time. An unusable entry
// gives a record of constant 1 instead of an error.
void SimulatedAcquisition::MakeFileListRecord(int numSamples, double sampleRate) {
    std::vector<SimControlFile::ListEntry> list;
    if (!m_controlFile.ReadList(list) || list.empty()) {
        Ones(numSamples);
        return;
    }
    // The list may have become shorter since the last call, so the position is checked against the
    // present size; it also wraps here after the last entry.
    if (m_listPosition < 0 || m_listPosition >= static_cast<int>(list.size())) m_listPosition = 0;
    const SimControlFile::ListEntry entry = list[static_cast<std::size_t>(m_listPosition)];
    // Advanced before loading, so an entry that fails does not hold up the ones after it.
    ++m_listPosition;

    // Paths keep their case; the extension is matched in either case.
    const std::string& text = entry.text;
    const std::size_t jiq = FindExtension(text, ".jiq");
    const std::size_t at = jiq != std::string::npos ? jiq : FindExtension(text, ".mat");
    // A cut line may have lost part of its path or number, so it is not used even if an extension
    // was found.
    if (entry.cut || at == std::string::npos) {
        Ones(numSamples);
        return;
    }
    // Both extensions have four characters with the dot: "c:\temp\a.jiq 3" splits into the path
    // "c:\temp\a.jiq" and the number 3.
    const std::string path = text.substr(0, at + 4);
    const int number = EntryNumber(text.substr(at + 4));

    try {
        VecCplx32 source;
        double sourceRate = 0.0;
        if (jiq == std::string::npos) {
            if (!LoadMatFile(path, source, sourceRate) ||
                !ResampleToRecord(source, sourceRate, numSamples, sampleRate))
                Ones(numSamples);
            return;
        }
        JIQReader reader(path.c_str());
        const int sets = reader.QueryNumDataSets();
        if (sets <= 0) {
            Ones(numSamples);
            return;
        }
        int index = 0;
        if (number >= 0) {
            // A number past the end selects the last set: 9 with 4 sets gives 3.
            index = std::min(number, sets - 1);
        } else {
            // A negative number steps through the sets, one per use: with 4 sets, 1 is followed by
            // 2 and 3 by 0. The clamp is needed because the stored index may come from a recording
            // with more sets.
            index = (std::clamp(m_dataSetIndex, 0, sets - 1) + 1) % sets;
        }
        m_dataSetIndex = index;
        reader.ReadIQSamples(source, index);
        JIQReader::AcqInfoStruct info{};
        reader.QueryAcqInfo(info);
        sourceRate = info.samplingFrequency;
        if (!ResampleToRecord(source, sourceRate, numSamples, sampleRate)) Ones(numSamples);
    } catch (const DSPLException&) {
        Ones(numSamples);
    }
}

bool SimulatedAcquisition::LoadMatFile(const std::string& path, VecCplx32& source, double& sourceRate) {
    MLAccess matlab(nullptr, m_matlab);
    matlab.Say("siq=load('%s');Y=double(siq.Y);XDelta=siq.XDelta;", MLAccess::QuotedText(path.c_str()).c_str());
    double xDelta = 0.0;
    const bool haveY = matlab.Get("Y", source) > 0;
    const bool haveDelta = matlab.Get("XDelta", xDelta) == 1;
    // Sent before the results are judged, so the loaded arrays do not stay in the MATLAB workspace
    // after a failure either.
    matlab.Say("clear Y; clear siq;");
    if (!haveY || !haveDelta) return false;
    // XDelta is the sample period: 1e-8 s gives 100 MHz. A zero gives infinity, which
    // ResampleToRecord refuses.
    sourceRate = 1.0 / xDelta;
    return true;
}

void SimulatedAcquisition::MakeMatlabRecord(int numSamples, double sampleRate) {
    std::vector<SimControlFile::ListEntry> commands;
    if (!m_controlFile.ReadList(commands) || commands.empty()) {
        Ones(numSamples);
        return;
    }
    // Checked for the whole list before the first command is sent, so a list with a truncated
    // command is not run in part.
    for (const SimControlFile::ListEntry& c : commands)
        if (c.cut) {
            Ones(numSamples);
            return;
        }
    try {
        MLAccess matlab(nullptr, m_matlab);  // throws when no server answers
        // The text goes through "%s" because a percent sign in a command would otherwise be taken
        // as a format.
        for (const SimControlFile::ListEntry& c : commands) matlab.Say("%s", c.text.c_str());
        VecCplx32 source;
        double xDelta = 0.0;
        if (matlab.Get("Y", source) <= 0 || matlab.Get("XDelta", xDelta) != 1 ||
            !ResampleToRecord(source, 1.0 / xDelta, numSamples, sampleRate))
            Ones(numSamples);
    } catch (const DSPLException&) {
        Ones(numSamples);
    }
}

// Converts source to the output rate and fills m_record with it. It returns false before touching
// m_record when the rates or the source length do not allow a result, which leaves the callers
// free to write ones.
bool SimulatedAcquisition::ResampleToRecord(const VecCplx32& source, double sourceRate, int numSamples,
                                            double sampleRate) {
    if (!Finite(sourceRate) || sourceRate <= 0.0) return false;
    const double ratio = sampleRate / sourceRate;
    if (!(ratio >= kMinResampleRatio && ratio <= kMaxResampleRatio)) return false;
    // A source shorter than the filter's reach on both sides gives no output:
    // decided from the ratio, before a resampler is set up (at a tiny ratio
    // its reach is millions of samples).
    constexpr float kWindowLength = 16.0f;
    if (source.GetSize() < 2.0 * ArbRateResampler::HistoryFor(ratio, kWindowLength) + 3.0) return false;
    // The cutoff follows the ratio when the rate is lowered, to hold back aliasing: a ratio of 0.5
    // gives 0.625, and from 0.784 upwards it stays at 0.98.
    ArbRateResampler resampler(ratio, kWindowLength, 50, static_cast<float>(std::min(0.98, 1.25 * ratio)), 6.1422f);
    resampler.UseAlternateResampler(true);

    // Only the source needed for numSamples outputs is resampled: each output
    // reaches h source samples on either side of its position.
    const int h = resampler.GetHistory();
    // For 1000 outputs at a ratio of 0.5 this is 2000 source samples plus the filter's reach on
    // both sides and a small reserve.
    const double needed = std::ceil(numSamples / ratio) + 2.0 * h + 4.0;
    VecCplx32 resampled;
    if (source.GetSize() > needed) {
        VecCplx32 head;
        head.Resize(static_cast<int>(needed));
        TargetLib::Copy_32fc(source.GetPtr(), head.GetPtr(), head.GetSize());
        resampler.Apply(resampled, head);
    } else {
        resampler.Apply(resampled, source);
    }
    const int length = resampled.GetSize();
    if (length <= 0) return false;

    // Repeated end to end up to numSamples.
    m_record.Resize(numSamples);
    // With 400 resampled samples and 1000 wanted, the copies are 400, 400 and 200 long; the
    // minimum keeps the last one inside the record.
    for (int at = 0; at < numSamples; at += length)
        TargetLib::Copy_32fc(resampled.GetPtr(), m_record.GetPtr(at), std::min(length, numSamples - at));
    return true;
}

// ---- the three acquisitions ----------------------------------------------------------------------

void SimulatedAcquisition::SimulateRF(int numSamples, double sampleRate, double centerFreq, double span,
                                      Cplx32* output) {
    if (!output || numSamples < 1 || numSamples > kMaxSamples) return;
    // A false result means unusable rates or frequencies; the output is cleared because the caller
    // is given no error.
    if (!MakeRecord(numSamples, sampleRate, centerFreq, span, false)) {
        std::memset(static_cast<void*>(output), 0, sizeof(Cplx32) * static_cast<std::size_t>(numSamples));
        return;
    }
    TargetLib::Copy_32fc(m_record.GetPtr(), output, numSamples);
}

void SimulatedAcquisition::SimulateScope(int numSamples, double sampleRate, float* output) {
    if (!output || numSamples < 1 || numSamples > kMaxSamples) return;
    // Centre 0 and a span of twice the rate accept tones up to the sample rate itself; at 50 MHz
    // the 100 MHz scope tone is outside, and the trace is noise.
    if (!MakeRecord(numSamples, sampleRate, 0.0, 2.0 * sampleRate, true)) {
        std::memset(output, 0, sizeof(float) * static_cast<std::size_t>(numSamples));
        return;
    }
    TargetLib::Real_32fc(m_record.GetPtr(), output, numSamples);
}

void SimulatedAcquisition::SimulateIF(int numSamples, double sampleRate, double ifFrequency, float* output) {
    if (!output || numSamples < 1 || numSamples > kMaxSamples) return;
    // The filter is kept between calls and replaced when the record length changes.
    if (numSamples != m_ifSamples || !m_ifFilter) {
        DSPUtils::LowPass(m_ifTaps, kIfCutoff, kIfTaps);
        m_ifFilter = std::make_unique<SFIRFilter>(m_ifTaps);
        m_ifSamples = numSamples;
    }
    const bool made = MakeRecord(numSamples, sampleRate, 0.0, sampleRate, false);
    if (!made || !Finite(ifFrequency)) {
        std::memset(output, 0, sizeof(float) * static_cast<std::size_t>(numSamples));
        return;
    }
    // The low-pass must come before the shift: it passes the band around 0 Hz, and after the shift
    // it would remove the signal at the intermediate frequency.
    m_ifFilter->Apply(m_record, false);
    // The shift is given in cycles per sample: 25 MHz at a rate of 100 MHz is 0.25. The phase is a
    // member, so it outlives the call.
    DSPUtils::FreqShift(m_record, ifFrequency / sampleRate, &m_ifPhase);
    TargetLib::Real_32fc(m_record.GetPtr(), output, numSamples);
}

}  // namespace DSPL
