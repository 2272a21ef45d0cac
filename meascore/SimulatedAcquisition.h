#pragma once
// Synthetic acquisitions in place of an instrument: complex baseband records
// of an RF span, real oscilloscope-style records and real records at an
// intermediate frequency.  What is simulated comes from three lines of
// control text (SimSignalSettings): those of the control file, re-read
// whenever its modification time changes, or three strings handed over
// once, after which the file is no longer consulted.
//
// The signal is a test signal of the baseband or OFDM generator, a comb of
// CW tones, IQ records read from the ".jiq" files the control file lists
// (one file per call, cycling through the list, resampled to the requested
// rate and repeated to length), or IQ data made by MATLAB commands (and
// ".mat" entries loaded by MATLAB) through the MATLAB bridge.  Files and
// commands that fail give a record of ones (1 + 0j); so does the MATLAB mode
// where no MATLAB server can be reached (always with this platform's
// connector).  Control text that is invalid or missing gives the built-in
// comb (tones every 10 MHz).
//
// The commands of the MATLAB mode are the control file's own lines and run
// as they stand (the file is the user's, in the user's own engineering
// folder); a path from the file list is placed in its load command as a
// quoted text ("'" doubled), so no path can add a command.  A list line
// longer than the list buffer is never run cut short.
//
// The exported C functions (SimulateAcquisition.h) drive one process-wide
// instance; tests make their own.  The generator, the comb's transform and
// the output record are kept while the sample count, sample rate, span and
// settings stay the same.  Not thread-safe: one caller at a time.
#include "meascore/MeasCoreExport.h"
#include "meascore/SimControlFile.h"
#include "meascore/SimSignalSettings.h"
#include "sigcore/dsp/BasebandSigGen.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/utils/MatlabServerConnector.h"

#include <array>
#include <memory>
#include <string>

namespace DSPL {

class MEASCORE_EXPORT SimulatedAcquisition {
public:
    // Longest record made (the comb's transform is the next power of two).
    static constexpr int kMaxSamples = 1 << 30;
    // Every kCombSpikePeriod-th comb record is multiplied by kCombSpikeGain.
    static constexpr int kCombSpikePeriod = 200;
    static constexpr float kCombSpikeGain = 16.0f;
    // The IF path's low-pass filter.
    static constexpr float kIfCutoff = 0.19642857f;
    static constexpr int kIfTaps = 100;

    // controlFile: the control file as a c:\temp\... path (engineering
    // folder); matlab: how the MATLAB server is reached (kept by reference).
    explicit SimulatedAcquisition(std::string controlFile = SimControlFile::kDefaultPath,
                                  MatlabServerConnector& matlab = MatlabServerConnector::Default());
    ~SimulatedAcquisition();
    SimulatedAcquisition(const SimulatedAcquisition&) = delete;
    SimulatedAcquisition& operator=(const SimulatedAcquisition&) = delete;

    // numSamples complex samples at sampleRate (Hz) of a band span (Hz) wide
    // centred at centerFreq (Hz).  Nothing is written for a count below 1 or
    // above kMaxSamples or a null output; zeros for a rate, centre or span
    // that is not a finite number (rate above 0, span 0 or more).
    void SimulateRF(int numSamples, double sampleRate, double centerFreq, double span, Cplx32* output);
    // The same with centre 0 and span 2 * sampleRate in scope mode (the comb
    // and CWREL become a CW tone at 100 MHz); the real part of each sample.
    void SimulateScope(int numSamples, double sampleRate, float* output);
    // A record at centre 0 and span sampleRate, low-pass filtered (the
    // filter's state carried from call to call), shifted up by ifFrequency
    // (Hz, phase carried) and written as real samples.
    void SimulateIF(int numSamples, double sampleRate, double ifFrequency, float* output);

    // The three lines for the next call (null: empty; each cut to 249
    // characters); from then on the control file is not consulted.
    void SetParamStrings(const char* line1, const char* line2, const char* line3);
    // True when the last call took new settings.
    bool SettingsChanged() const { return m_settingsChanged; }
    // The settings in use (the built-in default after invalid text).
    const SimSignalSettings& Settings() const { return m_settings; }
    bool FileControlEnabled() const { return m_fileControl; }

private:
    // Takes settings from the strings or the control file; the changed flag.
    bool TakeSettings();
    // Parses the line buffers; false when they are not valid.
    bool ParseLines();
    // The RF record of numSamples samples into m_record; false when the
    // arguments do not describe a record (m_record then empty).
    bool MakeRecord(int numSamples, double sampleRate, double centerFreq, double span, bool scope);
    void CreateGenerator(double sampleRate, bool scope);
    // Whether the generator's set-up can run at sampleRate with sizes this
    // process can hold (the numbers come from a file).
    bool GeneratorCanRun(double sampleRate) const;
    void MakeComb(int numSamples, double sampleRate, double centerFreq, double span);
    void MakeFileListRecord(int numSamples, double sampleRate);
    void MakeMatlabRecord(int numSamples, double sampleRate);
    // "siq=load('<path>')" through MATLAB: Y and XDelta; false on any failure.
    bool LoadMatFile(const std::string& path, VecCplx32& source, double& sourceRate);
    // Resamples source (taken at sourceRate) to sampleRate and repeats it to
    // numSamples into m_record; false when it cannot.
    bool ResampleToRecord(const VecCplx32& source, double sourceRate, int numSamples, double sampleRate);
    void Ones(int numSamples);

    SimControlFile m_controlFile;
    MatlabServerConnector& m_matlab;
    std::array<std::string, 3> m_lines;
    SimSignalSettings m_settings;
    SimSignalSettings m_builtFor;  // the settings the generator was made for
    bool m_stringsGiven = false;
    bool m_fileControl = true;
    bool m_firstCall = true;
    SimControlFile::Stamp m_stamp;
    bool m_settingsChanged = false;

    int m_prevSamples = 0;
    double m_prevRate = 0.0;
    double m_prevSpan = 0.0;

    VecCplx32 m_record;
    std::unique_ptr<BasebandSigGen> m_generator;
    bool m_generatorUsable = false;
    std::unique_ptr<FFT> m_combFft;
    int m_combCalls = 0;
    int m_listPosition = 0;
    int m_dataSetIndex = 0;

    VecReal32 m_ifTaps;
    std::unique_ptr<SFIRFilter> m_ifFilter;
    int m_ifSamples = -1;
    double m_ifPhase = 0.0;  // radians, carried from call to call
};

}  // namespace DSPL
