#pragma once
// Reader of IQT recordings: a length-prefixed text header of key/value pairs
// followed by fixed-size frames of 16-bit IQ samples and, after the last
// valid frame, one frame holding the channel flatness.
//
// File layout: byte 0 is the number d of digits of the header length (one
// ASCII digit), the next d bytes the header length L in ASCII decimal, then
// L bytes of header text; frames of FRAME_BYTES (a FRAME_HEADER_BYTES frame
// header, then FRAME_SAMPLE_BYTES of samples) start at the data offset
// L + d + 1.  A sample is the Q value, then the I value, each a
// little-endian int16; the first FFTPoints samples of a frame are used.
// Frame ValidFrames holds FFTPoints (amplitude, phase) int16 pairs in units
// of 1/128.
//
// The header's tokens are separated by space, CR, tab, LF and "=" and
// alternate key and value.  Nothing in a file is trusted: a first byte that
// is no digit, a header the file cannot hold, more than MAX_TOKENS tokens,
// keys or values that do not fit their fields, FFTPoints beyond a frame's
// MAX_FRAME_SAMPLES, negative frame counts and figures that overflow are
// refused at construction with 13002 "error reading file"; a read of frames
// that the file does not hold is refused with 13002 before anything is
// allocated.  The constructor reads the header and closes the file; every
// read opens it anew.  Copies are deep (the pair table is a value).
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DSPL {

namespace Detail {
class BinaryFile;
}

class SIGCORE_EXPORT IQTReader {
public:
    static constexpr int FRAME_BYTES = 4120;
    static constexpr int FRAME_HEADER_BYTES = 24;
    static constexpr int FRAME_SAMPLE_BYTES = 4096;
    static constexpr int MAX_FRAME_SAMPLES = FRAME_SAMPLE_BYTES / 4;
    static constexpr int MAX_TOKENS = 100;
    // Field sizes of a pair, terminating zero included: keys are shorter
    // than KEY_CHARS, values shorter than VALUE_CHARS characters.
    static constexpr int KEY_CHARS = 40;
    static constexpr int VALUE_CHARS = 60;

    // The 24-byte header of a frame, as stored (words in the platform's
    // byte order, little-endian here).  Words 1 and 2 (byte offsets 2 and 4)
    // both 0xFFFF mark amplitude-phase samples, words 3 and 4 (byte offsets
    // 6 and 8) both 0xFFFF Cartesian ones.
    struct FrameHeader {
        std::uint16_t words[FRAME_HEADER_BYTES / 2];
    };

    // Reads and parses the header: 13001 "error opening file" when the file
    // cannot be opened (or is no regular file), 13002 for a refused header.
    explicit IQTReader(const char* path);

    // Every pair as key " = " value, one a line, on the standard output.
    void ListHeader() const;
    // Exact, case-sensitive match of the first pair with that key; its value
    // is copied with its zero into value (at least VALUE_CHARS bytes).
    // False, with an empty text, when the key is absent.
    bool GetHeader(const char* key, char* value) const;

    int GetDataOffset() const { return m_dataOffset; }
    int GetNofValidFrames() const { return m_validFrames; }
    int GetFFTPoints() const { return m_fftPoints; }
    int GetNofBins() const { return m_bins; }
    int GetNofMultiFrames() const { return m_multiFrames; }
    int GetNofBlocks() const { return m_numBlocks; }
    int GetBlockSize() const { return m_blockSize; }
    int GetFirstBlockSize() const { return m_firstBlockSize; }
    double GetFrameLength() const { return m_frameLength; }
    double GetUnitPeriod() const { return m_unitPeriod; }
    double GetMaxInputLevel() const { return m_maxInputLevel; }
    double GetCenterFrequency() const { return m_centerFrequency; }
    double GetSpan() const { return m_span; }
    double GetScalingFactor() const { return m_scalingFactor; }
    // FFTPoints / FrameLength, Hz.
    double GetSamplingFrequency() const { return m_fftPoints / m_frameLength; }
    int GetNofSamplesInBlock() const { return m_blockSize * m_fftPoints; }
    int GetNoflSamplesInFile() const { return m_validFrames * m_fftPoints; }
    // Both set to FFTPoints * BlockSize.
    void GetTrigPos(int& a, int& b) const;

    // frameCount frames from firstFrame as scaled samples into out (resized
    // to frameCount * FFTPoints): ((I - IOffset) * s, (Q - QOffset) * s).
    // A frame flagged as amplitude-phase data (and not as Cartesian) is
    // converted from polar form as GetIQData2 converts it.  headers receives
    // frameCount frame headers (may be null).  Negative arguments: 10002
    // "invalid input parameter"; frames beyond the file: 13002.  True.
    bool GetIQData(int firstFrame, int frameCount, FrameHeader* headers, VecCplx32& out);
    // As GetIQData, but the flags of the last frame header read decide for
    // every frame: Cartesian (words 3, 4), else amplitude-phase (words 1, 2:
    // magnitude the second word, phase the first in radians, converted to
    // Cartesian form, then IOffset + j*QOffset added and both parts scaled),
    // else 13001 "error opening file".  frameCount 0 gives an empty out.
    bool GetIQData2(int firstFrame, int frameCount, FrameHeader* headers, VecCplx32& out);
    // count samples from sample index start (frames of FFTPoints samples).
    // start or count negative, or FFTPoints 0: 10002; beyond the file: 13002.
    bool ReadIQData(int start, int count, VecCplx32& out);
    bool ReadIQData(int start, int count, VecCplx64& out);
    // The same within the first block: nothing (and 0) when start lies at or
    // after ValidFrames frames; a range reaching past BlockSize frames is cut
    // at the block's end.  Returns the number of samples delivered.
    int ReadIQData(int ignored, int start, int count, VecCplx32& out);
    int ReadIQData(int ignored, int start, int count, VecCplx64& out);
    bool ReadCorrectedIQData(int start, int count, VecCplx32& out);
    // The raw words as floats: a the second word of each sample (I), b the
    // first (Q).  Errors as GetIQData.
    bool GetRawIQAPData(int firstFrame, int frameCount, FrameHeader* headers, VecReal32& a, VecReal32& b);
    // The flatness frame: amplitude = first word / 128, phase = -(second
    // word) / 128, FFTPoints values each; 13002 when the file does not hold
    // the frame.
    bool GetFlatness(FrameHeader& header, VecReal32& amplitude, VecReal32& phase);
    bool GetFlatness(VecReal32& amplitude, VecReal32& phase);
    bool GetFlatness(FrameHeader& header, VecReal64& amplitude, VecReal64& phase);
    bool GetFlatness(VecReal64& amplitude, VecReal64& phase);
    // The flatness words unscaled.
    bool GetRawFlatness(FrameHeader& header, VecReal32& amplitude, VecReal32& phase);

    // True when centre - |tolerance| <= x <= centre + |tolerance|.
    static bool Compare(double x, double centre, double tolerance);
    // The same with centre and tolerance given as numbers with unit letters.
    static bool Compare(double x, const char* centre, const char* tolerance);
    // A decimal number whose last character may be a unit letter: "G" 1e9,
    // "M" 1e6, "K" or "k" 1e3, "m" 1e-3, "u" 1e-6, "n" 1e-9, "p" 1e-12.
    static double Convert(const char* text);

private:
    struct Pair {
        std::string key;
        std::string value;
    };
    // How a frame's samples are turned into complex values.
    enum class FrameForm { Cartesian, AmplitudePhase };

    void ParseHeader(const std::string& text);
    const std::string* Find(const char* key) const;
    int IntValue(const char* key, int fallback) const;
    double DoubleValue(const char* key, double fallback) const;
    double UnitValue(const char* key) const;
    // Opens the file for reading frameCount frames from firstFrame: 10002
    // for negative arguments, 13002 when the file does not hold them.
    Detail::BinaryFile OpenFrames(int firstFrame, int frameCount) const;
    std::uint64_t FrameStart(int frame) const;
    // Reads frames checked by OpenFrames, handing each frame's header and
    // its sample words to visit(frame index, header, words).
    template <typename Visit>
    void ReadFrames(const Detail::BinaryFile& file, int firstFrame, int frameCount, Visit&& visit) const;
    // One frame's FFTPoints samples into out.
    void ConvertFrame(const std::int16_t* words, FrameForm form, Cplx32* out) const;
    // The flatness frame's header and words.
    void ReadFlatnessFrame(FrameHeader& header, std::vector<std::int16_t>& words) const;
    // The flatness table: amplitude = first word * amplitudeUnit, phase =
    // second word * phaseUnit.
    template <typename V>
    void ReadFlatness(FrameHeader& header, V& amplitude, V& phase, double amplitudeUnit, double phaseUnit) const;

    std::string m_path;
    int m_fftPoints = 0;
    int m_bins = 0;
    int m_blockSize = 0;
    int m_validFrames = 0;
    int m_multiFrames = 1;
    double m_maxInputLevel = 0.0;
    double m_levelOffset = 0.0;
    double m_gainOffset = 0.0;
    double m_iOffset = 0.0;
    double m_qOffset = 0.0;
    double m_scalingFactor = 0.0;
    double m_centerFrequency = 0.0;
    double m_span = 0.0;
    double m_unitPeriod = 0.0;
    double m_frameLength = 0.0;
    int m_numBlocks = 0;
    int m_firstBlockSize = 0;
    int m_dataOffset = 0;
    std::vector<Pair> m_pairs;
};

}  // namespace DSPL
