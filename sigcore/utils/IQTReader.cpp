/*
 * Turns a recording's text header into key/value pairs and typed figures, then delivers ranges of
 * its frames as complex samples, raw words or flatness values. The constructor settles the data
 * offset, the frame geometry and the scale, and the later reads rely on the limits it checked.
 * Those reads share one path: OpenFrames checks the range and opens the file, ReadFrames fetches
 * frame after frame, and a visitor stores the words or passes them to ConvertFrame. Reads by
 * sample index are widened to whole frames, sent through GetIQData and then trimmed.
 */
#include "sigcore/utils/IQTReader.h"

#include "sigcore/infra/BinaryFile.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace DSPL {

// Samples and frame headers are read as they lie in memory.
static_assert(std::endian::native == std::endian::little, "IQT frames hold little-endian words");
// ReadFrames copies stored bytes straight over this struct, so its size must match the bytes on
// file; padding or an extra field would break that.
static_assert(sizeof(IQTReader::FrameHeader) == IQTReader::FRAME_HEADER_BYTES);

namespace {

using Detail::BinaryFile;

// As "=" separates like the blanks do, "Bins=5", "Bins = 5" and "Bins 5" all give the same two
// tokens.
constexpr std::string_view DELIMITERS = " \r\t\n=";
constexpr double FLATNESS_UNIT = 0.0078125;  // 1/128, exact in both precisions

BinaryFile OpenIqtFile(const std::string& path) {
    BinaryFile file = BinaryFile::OpenForReading(path.c_str());
    if (!file.IsOpen()) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    return file;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Tests words first and first + 1, so first may be at most two below the word count; callers pass
// 1 or 3.
bool IsFlagPair(const IQTReader::FrameHeader& h, int first) {
    return h.words[first] == 0xFFFF && h.words[first + 1] == 0xFFFF;
}

// The multiplier of a unit letter; 1 for any other character.
double UnitFactor(char c) {
    // Case matters: "M" multiplies by 1e6 but "m" by 1e-3. A digit in the last place falls to the
    // default, so plain numbers stay unscaled.
    switch (c) {
        case 'G': return 1e9;
        case 'M': return 1e6;
        case 'K':
        case 'k': return 1e3;
        case 'm': return 1e-3;
        case 'u': return 1e-6;
        case 'n': return 1e-9;
        case 'p': return 1e-12;
        default: return 1.0;
    }
}

}  // namespace

// The steps build on each other: the length field gives the data offset, the text gives the pairs,
// and the figures are looked up in those pairs. A throw at any step leaves no object behind.
IQTReader::IQTReader(const char* path) : m_path(path ? path : "") {
    const BinaryFile file = OpenIqtFile(m_path);

    // The digit count, then the header length in that many decimal digits.
    unsigned char lengthField[10];
    if (!file.ReadAt(0, lengthField, 1) || !IsDigit(lengthField[0])) DSPL_THROW(DSPL_ERR_FILE_READ);
    // One digit allows at most 9, so the count and the length digits fit the ten bytes of
    // lengthField.
    const int digits = lengthField[0] - '0';
    if (!file.ReadAt(1, lengthField + 1, static_cast<std::uint64_t>(digits))) DSPL_THROW(DSPL_ERR_FILE_READ);
    std::int64_t headerBytes = 0;
    for (int i = 1; i <= digits; ++i) {
        if (!IsDigit(lengthField[i])) DSPL_THROW(DSPL_ERR_FILE_READ);
        headerBytes = headerBytes * 10 + (lengthField[i] - '0');
    }
    // A header that the file cannot hold is refused before its buffer exists.
    const std::uint64_t textStart = static_cast<std::uint64_t>(digits) + 1;
    if (!file.Holds(textStart, static_cast<std::uint64_t>(headerBytes))) DSPL_THROW(DSPL_ERR_FILE_READ);
    // A file that starts with "3120" has three length digits and 120 bytes of text from byte 4, so
    // its frames start at 120 + 3 + 1 = 124. The largest length, 999999999, still leaves the sum
    // within int.
    m_dataOffset = static_cast<int>(headerBytes + digits + 1);

    std::string text;
    try {
        text.resize(static_cast<std::size_t>(headerBytes));
    } catch (const std::bad_alloc&) {
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
    if (!file.ReadAt(textStart, text.data(), static_cast<std::uint64_t>(headerBytes))) DSPL_THROW(DSPL_ERR_FILE_READ);
    // The header is text: it ends at a zero byte.
    text.resize(std::strlen(text.c_str()));
    ParseHeader(text);

    m_fftPoints = IntValue("FFTPoints", 0);
    m_bins = IntValue("Bins", 0);
    m_blockSize = IntValue("BlockSize", 0);
    m_validFrames = IntValue("ValidFrames", 0);
    m_multiFrames = IntValue("MultiFrames", 1);
    m_maxInputLevel = DoubleValue("MaxInputLevel", 0.0);
    m_levelOffset = DoubleValue("LevelOffset", 0.0);
    m_gainOffset = DoubleValue("GainOffset", 0.0);
    m_iOffset = DoubleValue("IOffset", 0.0);
    m_qOffset = DoubleValue("QOffset", 0.0);
    m_centerFrequency = UnitValue("CenterFrequency");
    m_span = UnitValue("Span");
    m_unitPeriod = UnitValue("UnitPeriod");
    m_frameLength = UnitValue("FrameLength");

    // A frame holds at most MAX_FRAME_SAMPLES samples; the frame and sample
    // figures must be counts that the sample indices can address.
    if (m_fftPoints < 0 || m_fftPoints > MAX_FRAME_SAMPLES || m_validFrames < 0 || m_blockSize < 0)
        DSPL_THROW(DSPL_ERR_FILE_READ);
    // The products are formed in 64 bits because an int product could overflow before the
    // comparison. Passing this test is what lets GetTrigPos, ReadIQData and the getters multiply
    // the same figures as plain int.
    if (static_cast<std::int64_t>(m_validFrames) * m_fftPoints > INT_MAX ||
        static_cast<std::int64_t>(m_blockSize) * m_fftPoints > INT_MAX)
        DSPL_THROW(DSPL_ERR_FILE_READ);

    // The three levels add up in decibels and become an amplitude factor through the square root.
    // A sum of 10 gives sqrt(10 / 20 * 2) = 1, and a sum of 30 gives 10.
    m_scalingFactor = std::sqrt(std::pow(10.0, (m_maxInputLevel + m_gainOffset + m_levelOffset) / 10.0) / 20.0 * 2.0);
    if (m_blockSize > 0) {
        // Rounds up, and the first block takes the remainder: 10 valid frames in blocks of 4 make
        // (10 + 3) / 4 = 3 blocks, the first holding 10 - 4 * 2 = 2 frames. With BlockSize 0 both
        // figures stay 0, which also avoids the division.
        m_numBlocks = static_cast<int>((static_cast<std::int64_t>(m_validFrames) + m_blockSize - 1) / m_blockSize);
        // Without any block there is no first block either.
        m_firstBlockSize = m_numBlocks > 0 ? m_validFrames - m_blockSize * (m_numBlocks - 1) : 0;
    }
}

// Splits the whole text into tokens first and pairs them by position afterwards. A value therefore
// cannot contain a delimiter: an extra token would shift every later key and value. The views
// point into text, which must outlive the loop; the pairs hold their own copies.
void IQTReader::ParseHeader(const std::string& text) {
    std::vector<std::string_view> tokens;
    const std::string_view all(text);
    std::size_t pos = all.find_first_not_of(DELIMITERS);
    while (pos != std::string_view::npos) {
        const std::size_t end = all.find_first_of(DELIMITERS, pos);
        if (tokens.size() == static_cast<std::size_t>(MAX_TOKENS)) DSPL_THROW(DSPL_ERR_FILE_READ);
        tokens.push_back(all.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        pos = end == std::string_view::npos ? end : all.find_first_not_of(DELIMITERS, end);
    }
    m_pairs.clear();
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
        Pair pair;
        pair.key = tokens[i];
        // With an odd number of tokens the last key keeps an empty value instead of reading past
        // the end.
        if (i + 1 < tokens.size()) pair.value = tokens[i + 1];
        if (pair.key.size() >= static_cast<std::size_t>(KEY_CHARS) ||
            pair.value.size() >= static_cast<std::size_t>(VALUE_CHARS))
            DSPL_THROW(DSPL_ERR_FILE_READ);
        m_pairs.push_back(std::move(pair));
    }
}

// Repeated keys all stay in the table, but the search stops at the first. The pointer refers into
// m_pairs and is valid only while that table is unchanged.
const std::string* IQTReader::Find(const char* key) const {
    if (!key) return nullptr;
    for (const Pair& p : m_pairs)
        if (p.key == key) return &p.value;
    return nullptr;
}

// The fallback applies only to an absent key. A value without leading digits reads as 0, and
// "12.5" reads as 12, because strtoll stops at the first character it cannot use.
int IQTReader::IntValue(const char* key, int fallback) const {
    const std::string* value = Find(key);
    if (!value) return fallback;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good value.
    errno = 0;
    const long long v = std::strtoll(value->c_str(), nullptr, 10);
    // A figure outside the range of the field is no count of this file.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) DSPL_THROW(DSPL_ERR_FILE_READ);
    return static_cast<int>(v);
}

double IQTReader::DoubleValue(const char* key, double fallback) const {
    const std::string* value = Find(key);
    return value ? std::strtod(value->c_str(), nullptr) : fallback;
}

double IQTReader::UnitValue(const char* key) const {
    const std::string* value = Find(key);
    return value ? Convert(value->c_str()) : 0.0;
}

double IQTReader::Convert(const char* text) {
    if (!text || !*text) return 0.0;
    // The number and the unit are read independently, from the front and from the last character:
    // "20M" gives 20 * 1e6, while "20MHz" ends in "z" and gives 20.
    return std::strtod(text, nullptr) * UnitFactor(text[std::strlen(text) - 1]);
}

bool IQTReader::Compare(double x, double centre, double tolerance) {
    // The sign of the tolerance is dropped, so a negative one does not produce an empty interval.
    // A NaN in any argument makes the result false.
    const double t = std::fabs(tolerance);
    return x >= centre - t && x <= centre + t;
}

bool IQTReader::Compare(double x, const char* centre, const char* tolerance) {
    return Compare(x, Convert(centre), Convert(tolerance));
}

void IQTReader::ListHeader() const {
    for (const Pair& p : m_pairs) std::printf("%s = %s\n", p.key.c_str(), p.value.c_str());
    std::fflush(stdout);
}

bool IQTReader::GetHeader(const char* key, char* value) const {
    const std::string* found = Find(key);
    // A null value turns the call into a test for the key's presence.
    if (!value) return found != nullptr;
    // Values are shorter than VALUE_CHARS (longer ones were refused).
    const std::size_t n = found ? found->size() : 0;
    if (n > 0) std::memcpy(value, found->data(), n);
    value[n] = '\0';
    return found != nullptr;
}

void IQTReader::GetTrigPos(int& a, int& b) const {
    a = m_fftPoints * m_blockSize;
    b = a;
}

// The range is checked against the file's size, not against ValidFrames. ReadFlatnessFrame depends
// on this, as it asks for the frame just after the last valid one.
Detail::BinaryFile IQTReader::OpenFrames(int firstFrame, int frameCount) const {
    if (firstFrame < 0 || frameCount < 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    BinaryFile file = OpenIqtFile(m_path);
    // Frames that the file does not hold, or more samples than a vector
    // can index, are refused before anything is allocated.
    if (!file.Holds(FrameStart(firstFrame), static_cast<std::uint64_t>(frameCount) * FRAME_BYTES))
        DSPL_THROW(DSPL_ERR_FILE_READ);
    // Callers size their vectors with the int product frameCount * m_fftPoints, which this limit
    // keeps from overflowing.
    if (static_cast<std::int64_t>(frameCount) * m_fftPoints > INT_MAX) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    return file;
}

std::uint64_t IQTReader::FrameStart(int frame) const {
    // With a data offset of 124, frame 2 starts at 124 + 2 * 4120 = 8364. The cast before the
    // multiplication keeps large frame numbers from overflowing int.
    return static_cast<std::uint64_t>(m_dataOffset) + static_cast<std::uint64_t>(frame) * FRAME_BYTES;
}

template <typename Visit>
void IQTReader::ReadFrames(const Detail::BinaryFile& file, int firstFrame, int frameCount, Visit&& visit) const {
    // One header and one word buffer serve all frames, so visit must copy what it wants to keep.
    // The full sample area is read even when FFTPoints uses less of it.
    FrameHeader header;
    std::int16_t words[FRAME_SAMPLE_BYTES / 2];
    for (int i = 0; i < frameCount; ++i) {
        const std::uint64_t at = FrameStart(firstFrame + i);
        if (!file.ReadAt(at, &header, FRAME_HEADER_BYTES) ||
            !file.ReadAt(at + FRAME_HEADER_BYTES, words, FRAME_SAMPLE_BYTES))
            DSPL_THROW(DSPL_ERR_FILE_READ);
        visit(i, header, static_cast<const std::int16_t*>(words));
    }
}

void IQTReader::ConvertFrame(const std::int16_t* words, FrameForm form, Cplx32* out) const {
    const float s = static_cast<float>(m_scalingFactor);
    if (form == FrameForm::Cartesian) {
        for (int j = 0; j < m_fftPoints; ++j) {
            out[j].re = static_cast<float>((words[2 * j + 1] - m_iOffset) * s);
            out[j].im = static_cast<float>((words[2 * j] - m_qOffset) * s);
        }
        return;
    }
    // Amplitude-phase samples: magnitude the second word, phase the first
    // (radians); to Cartesian form, then the offsets added and the scale.
    float magnitude[MAX_FRAME_SAMPLES];
    float phase[MAX_FRAME_SAMPLES];
    // The stack arrays hold MAX_FRAME_SAMPLES entries; the constructor's limit on FFTPoints keeps
    // this loop inside them.
    for (int j = 0; j < m_fftPoints; ++j) {
        magnitude[j] = words[2 * j + 1];
        phase[j] = words[2 * j];
    }
    TargetLib::PolarToCart_32fc(magnitude, phase, out, m_fftPoints);
    TargetLib::AddC_32fc_I(Cplx32{static_cast<float>(m_iOffset), static_cast<float>(m_qOffset)}, out, m_fftPoints);
    // The complex samples are scaled as a flat run of floats, re and im in turn, hence twice the
    // point count.
    TargetLib::MulC_32f_I(static_cast<float>(m_scalingFactor), reinterpret_cast<float*>(out), 2 * m_fftPoints);
}

// Each frame's own header picks its form. Samples are gathered in a local vector, so a failed read
// leaves out untouched, though headers may already be partly filled.
bool IQTReader::GetIQData(int firstFrame, int frameCount, FrameHeader* headers, VecCplx32& out) {
    const BinaryFile file = OpenFrames(firstFrame, frameCount);
    VecCplx32 samples(frameCount * m_fftPoints);
    ReadFrames(file, firstFrame, frameCount, [&](int i, const FrameHeader& h, const std::int16_t* words) {
        if (headers) headers[i] = h;
        // The Cartesian mark wins when both pairs are set, and a frame with neither mark is also
        // taken as Cartesian.
        const FrameForm form =
            (!IsFlagPair(h, 3) && IsFlagPair(h, 1)) ? FrameForm::AmplitudePhase : FrameForm::Cartesian;
        ConvertFrame(words, form, samples.GetPtr(i * m_fftPoints));
    });
    out = samples;
    return true;
}

bool IQTReader::GetIQData2(int firstFrame, int frameCount, FrameHeader* headers, VecCplx32& out) {
    const BinaryFile file = OpenFrames(firstFrame, frameCount);
    // The words are kept until the last frame header tells their form.
    std::vector<std::int16_t> words(static_cast<std::size_t>(frameCount) * 2 * m_fftPoints);
    FrameHeader last{};
    ReadFrames(file, firstFrame, frameCount, [&](int i, const FrameHeader& h, const std::int16_t* w) {
        if (headers) headers[i] = h;
        last = h;
        // No points (FFTPoints 0): nothing to copy, and no buffer to copy into.
        if (!words.empty())
            std::memcpy(words.data() + static_cast<std::size_t>(i) * 2 * m_fftPoints, w,
                        static_cast<std::size_t>(m_fftPoints) * 4);
    });
    VecCplx32 samples(frameCount * m_fftPoints);
    // Without frames, last is still all zero and carries neither mark, so the test below would
    // throw instead of giving an empty result.
    if (frameCount > 0) {
        FrameForm form = FrameForm::Cartesian;
        if (!IsFlagPair(last, 3)) {
            if (!IsFlagPair(last, 1)) DSPL_THROW(DSPL_ERR_FILE_OPEN);
            form = FrameForm::AmplitudePhase;
        }
        for (int i = 0; i < frameCount; ++i)
            ConvertFrame(words.data() + static_cast<std::size_t>(i) * 2 * m_fftPoints, form,
                         samples.GetPtr(i * m_fftPoints));
    }
    out = samples;
    return true;
}

bool IQTReader::ReadIQData(int start, int count, VecCplx32& out) {
    if (start < 0 || count < 0 || m_fftPoints == 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // An empty request returns before the file is opened, so its start is not checked against the
    // file. It also keeps end - 1 from falling before start.
    if (count == 0) {
        out.Resize(0);
        return true;
    }
    const std::int64_t end = static_cast<std::int64_t>(start) + count;  // one past the last sample
    // With 1024 points, start 1000 and count 100, the samples 1000 to 1099 lie in frames 0 and 1;
    // both are read, and Truncate keeps 100 samples from position 1000.
    const int firstFrame = start / m_fftPoints;
    const std::int64_t lastFrame = (end - 1) / m_fftPoints;
    // Keeps the narrowing to int and the + 1 in the frame count below within range.
    if (lastFrame >= INT_MAX) DSPL_THROW(DSPL_ERR_FILE_READ);  // far beyond any file of frames
    GetIQData(firstFrame, static_cast<int>(lastFrame) - firstFrame + 1, nullptr, out);
    out.Truncate(start - firstFrame * m_fftPoints, count);
    return true;
}

bool IQTReader::ReadIQData(int start, int count, VecCplx64& out) {
    VecCplx32 samples;
    // The samples are computed in float and then widened, so this overload gives no more precision
    // than the float one.
    ReadIQData(start, count, samples);
    out = samples;
    return true;
}

int IQTReader::ReadIQData(int /*ignored*/, int start, int count, VecCplx32& out) {
    if (start < 0 || count < 0 || m_fftPoints == 0) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const int firstFrame = start / m_fftPoints;
    if (firstFrame >= m_validFrames || count == 0) {
        out.Resize(0);
        return 0;
    }
    const std::int64_t lastFrame = (static_cast<std::int64_t>(start) + count - 1) / m_fftPoints;
    // With 1024 points, BlockSize 2, start 2000 and count 500, the last frame would be 2, so count
    // becomes 2048 - 2000 = 48. A start past the block, or BlockSize 0, makes count zero or
    // negative, which the next test turns into an empty result.
    if (lastFrame >= m_blockSize) count = m_blockSize * m_fftPoints - start;
    if (count <= 0) {
        out.Resize(0);
        return 0;
    }
    ReadIQData(start, count, out);
    return count;
}

int IQTReader::ReadIQData(int ignored, int start, int count, VecCplx64& out) {
    VecCplx32 samples;
    const int delivered = ReadIQData(ignored, start, count, samples);
    out = samples;
    return delivered;
}

bool IQTReader::ReadCorrectedIQData(int start, int count, VecCplx32& out) { return ReadIQData(start, count, out); }

bool IQTReader::GetRawIQAPData(int firstFrame, int frameCount, FrameHeader* headers, VecReal32& a, VecReal32& b) {
    const BinaryFile file = OpenFrames(firstFrame, frameCount);
    VecReal32 second(frameCount * m_fftPoints);
    VecReal32 first(frameCount * m_fftPoints);
    ReadFrames(file, firstFrame, frameCount, [&](int i, const FrameHeader& h, const std::int16_t* words) {
        if (headers) headers[i] = h;
        for (int j = 0; j < m_fftPoints; ++j) {
            second[i * m_fftPoints + j] = words[2 * j + 1];
            first[i * m_fftPoints + j] = words[2 * j];
        }
    });
    // The outputs are assigned only after every frame was read, so a failure leaves a and b as
    // they were.
    a = second;
    b = first;
    return true;
}

void IQTReader::ReadFlatnessFrame(FrameHeader& header, std::vector<std::int16_t>& words) const {
    // Frames count from 0, so index ValidFrames is the one right after the last valid frame.
    const BinaryFile file = OpenFrames(m_validFrames, 1);
    words.assign(static_cast<std::size_t>(2 * m_fftPoints), 0);
    ReadFrames(file, m_validFrames, 1, [&](int, const FrameHeader& h, const std::int16_t* w) {
        header = h;
        if (!words.empty()) std::memcpy(words.data(), w, words.size() * sizeof(std::int16_t));
    });
}

// The element type follows the output vector, so one body serves float and double; the product is
// formed in double and narrowed last.
template <typename V>
void IQTReader::ReadFlatness(FrameHeader& header, V& amplitude, V& phase, double amplitudeUnit,
                             double phaseUnit) const {
    using T = std::remove_reference_t<decltype(amplitude[0])>;
    std::vector<std::int16_t> words;
    ReadFlatnessFrame(header, words);
    amplitude.Resize(m_fftPoints);
    phase.Resize(m_fftPoints);
    for (int i = 0; i < m_fftPoints; ++i) {
        amplitude[i] = static_cast<T>(words[2 * static_cast<std::size_t>(i)] * amplitudeUnit);
        phase[i] = static_cast<T>(words[2 * static_cast<std::size_t>(i) + 1] * phaseUnit);
    }
}

bool IQTReader::GetFlatness(FrameHeader& header, VecReal32& amplitude, VecReal32& phase) {
    // A stored pair of 128 and 256 gives amplitude 1.0 and phase -2.0, the phase unit being
    // negative.
    ReadFlatness(header, amplitude, phase, FLATNESS_UNIT, -FLATNESS_UNIT);
    return true;
}

bool IQTReader::GetFlatness(VecReal32& amplitude, VecReal32& phase) {
    FrameHeader header;
    return GetFlatness(header, amplitude, phase);
}

bool IQTReader::GetFlatness(FrameHeader& header, VecReal64& amplitude, VecReal64& phase) {
    ReadFlatness(header, amplitude, phase, FLATNESS_UNIT, -FLATNESS_UNIT);
    return true;
}

bool IQTReader::GetFlatness(VecReal64& amplitude, VecReal64& phase) {
    FrameHeader header;
    return GetFlatness(header, amplitude, phase);
}

bool IQTReader::GetRawFlatness(FrameHeader& header, VecReal32& amplitude, VecReal32& phase) {
    ReadFlatness(header, amplitude, phase, 1.0, 1.0);
    return true;
}

}  // namespace DSPL
