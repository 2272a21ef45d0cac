/*
 * Reads 32-bit integer IQ samples that lie behind an XML header in the same file. Construction
 * opens the file, takes the sample offset from the first line and parses just the bytes ahead of
 * it into acquisition, data set and setup figures. A read turns a data set number and a sample
 * range into one absolute sample index, fetches the raw words through ReadWords and scales them
 * into the caller's vector. The sample count and the scaling from the header therefore govern
 * every later read.
 */
#include "sigcore/utils/JIQReader.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

#include <tinyxml2.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace DSPL {

// The samples are read as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the samples are little-endian int32");

namespace {

using tinyxml2::XMLElement;

constexpr std::string_view OFFSET_KEY = "DataFile offset=\"";
constexpr std::uint64_t SAMPLE_BYTES = 8;

// The decimal number at the start of an element's text; 0 without one.
double ElementNumber(const XMLElement* e) {
    const char* text = e ? e->GetText() : nullptr;
    return text ? std::strtod(text, nullptr) : 0.0;
}

// The comparison is exact and case-sensitive.
bool Named(const XMLElement* e, const char* name) { return std::strcmp(e->Name(), name) == 0; }

bool HasAttribute(const XMLElement* e, const char* name, const char* value) {
    const char* v = e->Attribute(name);
    return v && std::strcmp(v, value) == 0;
}

// Visits e and its descendants in document order; false once the element
// named stopAfter has been visited with all its descendants.
template <typename Visit>
bool Walk(const XMLElement* e, const char* stopAfter, Visit& visit) {
    // The parent is visited before its children, and a false result passes up through every level
    // to end the whole walk. Elements after stopAfter are thus skipped, while those inside it are
    // still visited.
    visit(e);
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (!Walk(c, stopAfter, visit)) return false;
    return !Named(e, stopAfter);
}

template <typename Visit>
void WalkDocument(const tinyxml2::XMLDocument& doc, const char* stopAfter, Visit visit) {
    for (const XMLElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement())
        if (!Walk(e, stopAfter, visit)) return;
}

// The acquisition elements: name, required units attribute (or none).
struct AcqElement {
    const char* name;
    const char* units;
    double JIQReader::AcqInfoStruct::*field;  // null: NumberSamples
};
// An element counts only if its units attribute matches exactly; otherwise it is ignored and the
// field keeps its value. NumberSamples has no field pointer because it is parsed as a double and
// range-checked before it is stored as an integer.
const AcqElement ACQ_ELEMENTS[] = {
    {"Frequency", "Hz", &JIQReader::AcqInfoStruct::centerFrequency},
    {"AcquisitionBandwidth", "Hz", &JIQReader::AcqInfoStruct::acquisitionBandwidth},
    {"MaxSpan", "Hz", &JIQReader::AcqInfoStruct::maxSpan},
    {"RFAttenuation", "dB", &JIQReader::AcqInfoStruct::rfAttenuation},
    {"ReferenceLevel", "dBm", &JIQReader::AcqInfoStruct::referenceLevel},
    {"NumberSamples", nullptr, nullptr},
    {"SamplingFrequency", "Hz", &JIQReader::AcqInfoStruct::samplingFrequency},
    {"Scaling", nullptr, &JIQReader::AcqInfoStruct::scaling},
};

}  // namespace

JIQReader::JIQReader(const char* path)
    : m_path(path ? path : ""), m_file(Detail::BinaryFile::OpenForReading(m_path.c_str())) {
    // The order is fixed: the offset must be known before ParseHeader, which uses it to tell
    // header from samples. Members are initialised in declaration order, so m_path has to be
    // declared ahead of m_file.
    if (!m_file.IsOpen()) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    ExtractBinDataOffset();
    ParseHeader();
}

JIQReader::~JIQReader() = default;

void JIQReader::ExtractBinDataOffset() {
    char line[LINE_CHARS + 1] = {};
    const std::uint64_t lineBytes = m_file.Size() < LINE_CHARS ? m_file.Size() : LINE_CHARS;
    if (!m_file.ReadAt(0, line, lineBytes)) DSPL_THROW(DSPL_ERR_FILE_READ);
    std::string_view first(line, static_cast<std::size_t>(lineBytes));
    // Only the first line is searched, and only as far as LINE_CHARS bytes reach. Without a line
    // break, find returns npos and the whole piece is kept.
    first = first.substr(0, first.find('\n'));
    const std::size_t key = first.find(OFFSET_KEY);
    if (key == std::string_view::npos) return;  // no offset: -1
    const std::string_view rest = first.substr(key + OFFSET_KEY.size());
    const std::size_t quote = rest.find('"');
    const std::string_view digits = rest.substr(0, quote);
    // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. A number whose
    // closing quote is missing from the line is refused rather than read short.
    if (quote == std::string_view::npos || digits.empty() || digits.size() > 18) DSPL_THROW(DSPL_ERR_FILE_READ);
    std::int64_t offset = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') DSPL_THROW(DSPL_ERR_FILE_READ);
        // Leading zeros do no harm: "000512" gives 512.
        offset = offset * 10 + (c - '0');
    }
    // The samples begin at the offset: the file must hold the header.
    if (static_cast<std::uint64_t>(offset) > m_file.Size()) DSPL_THROW(DSPL_ERR_FILE_READ);
    m_dataOffset = offset;
}

void JIQReader::ParseHeader() {
    // The header is the bytes before the samples (the whole file without an
    // offset); the samples are never parsed.
    const std::uint64_t headerBytes = m_dataOffset >= 0 ? static_cast<std::uint64_t>(m_dataOffset) : m_file.Size();
    // Bounds the memory taken for the header, above all for a file without an offset, where the
    // whole file counts as header.
    if (headerBytes > MAX_HEADER_BYTES) DSPL_THROW(DSPL_ERR_FILE_READ);
    std::string text;
    try {
        text.resize(static_cast<std::size_t>(headerBytes));
    } catch (const std::bad_alloc&) {
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
    if (!m_file.ReadAt(0, text.data(), headerBytes)) DSPL_THROW(DSPL_ERR_FILE_READ);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) DSPL_THROW(DSPL_ERR_FILE_READ);

    double numberSamples = 0.0;
    WalkDocument(doc, "DataSetsCollection", [&](const XMLElement* e) {
        // An element fills at most one entry. If it occurs again before the walk ends, the later
        // value replaces the earlier one.
        for (const AcqElement& a : ACQ_ELEMENTS) {
            if (!Named(e, a.name) || (a.units && !HasAttribute(e, "units", a.units))) continue;
            if (a.field)
                m_acqInfo.*a.field = ElementNumber(e);
            else
                numberSamples = ElementNumber(e);
            break;
        }
    });
    // Truncated to a count that a sample index can reach.
    if (!(numberSamples >= 0.0 && numberSamples < 2147483648.0)) DSPL_THROW(DSPL_ERR_FILE_READ);
    // The negated test above also refuses NaN, which strtod can return, and converting a double
    // outside the int32 range would be undefined. A fraction is dropped, so 1000.9 becomes 1000.
    m_acqInfo.numberSamples = static_cast<std::int32_t>(numberSamples);

    WalkDocument(doc, "", [&](const XMLElement* e) {
        if (!Named(e, "DataSet")) return;
        // Every DataSet element adds an entry, even when its children are missing or carry other
        // units; such figures stay 0. Skipping one would shift the numbers of the data sets after
        // it.
        DataSetInfoStruct info{};
        const XMLElement* trigger = e->FirstChildElement("TriggerPosition");
        if (trigger && HasAttribute(trigger, "units", "Seconds")) info.triggerPosition = ElementNumber(trigger);
        const XMLElement* stamp = e->FirstChildElement("TimestampOffset");
        if (stamp && HasAttribute(stamp, "units", "Seconds")) info.timestampOffset = ElementNumber(stamp);
        m_dataSets.push_back(info);
    });

    WalkDocument(doc, "Setup", [&](const XMLElement* e) {
        if (!Named(e, "NumericParameter")) return;
        // A parameter without a Value child gives 0, since ElementNumber accepts null.
        if (HasAttribute(e, "pid", "anOffset"))
            m_setupInfo.analysisOffset = ElementNumber(e->FirstChildElement("Value"));
        else if (HasAttribute(e, "pid", "anLenReq") && HasAttribute(e, "name", "Analysis Length Requested"))
            m_setupInfo.analysisLengthRequested = ElementNumber(e->FirstChildElement("Value"));
    });
}

void JIQReader::QueryDataSetInfo(DataSetInfoStruct& info, int k) const {
    if (k < 0 || k >= QueryNumDataSets()) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    info = m_dataSets[static_cast<std::size_t>(k)];
}

void JIQReader::CheckRange(int k, int start, int count) const {
    // The sum is formed in 64 bits because two large ints could overflow. A range must end inside
    // its own data set: with 1000 samples, start 900 allows a count of 100 but not 101.
    if (k < 0 || k >= QueryNumDataSets() || start < 0 || count < 0 ||
        static_cast<std::int64_t>(start) + count > m_acqInfo.numberSamples)
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

void JIQReader::ReadWords(std::int64_t firstSample, std::int64_t count, std::vector<std::int32_t>& words) const {
    // A file without an offset can still be opened and queried for its header figures, but any
    // read of samples ends here.
    if (m_dataOffset < 0) DSPL_THROW(DSPL_ERR_FILE_READ);
    const std::uint64_t at =
        static_cast<std::uint64_t>(m_dataOffset) + static_cast<std::uint64_t>(firstSample) * SAMPLE_BYTES;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * SAMPLE_BYTES;
    // Samples that the file does not hold, or more than one vector holds,
    // are refused before the buffer exists.
    if (!m_file.Holds(at, bytes) || count > INT_MAX / 2) DSPL_THROW(DSPL_ERR_FILE_READ);
    // Each sample is two int32 words. With an offset of 5000, sample 10 starts at byte 5080, and a
    // count of 4 reads 32 bytes into 8 words.
    words.resize(2 * static_cast<std::size_t>(count));
    if (!m_file.ReadAt(at, words.data(), bytes)) DSPL_THROW(DSPL_ERR_FILE_READ);
}

namespace {

// (scaling * I, scaling * Q) in the output's precision.
void ScaleInto(const std::vector<std::int32_t>& words, double scaling, VecCplx32& out) {
    // ReadWords limits count to INT_MAX / 2, so the word count fits an int.
    const int n = static_cast<int>(words.size());
    out.Resize(n / 2);
    auto* values = reinterpret_cast<float*>(out.GetPtr());
    // Converts straight into the output's storage, seen as a flat run of floats, and scales it in
    // place. A float has 24 significant bits, so words beyond 16777216 in magnitude may be rounded
    // here; the double version holds every int32 exactly.
    TargetLib::Convert_32s32f(words.data(), values, n);
    TargetLib::MulC_32f_I(static_cast<float>(scaling), values, n);
}

void ScaleInto(const std::vector<std::int32_t>& words, double scaling, VecCplx64& out) {
    const int n = static_cast<int>(words.size());
    out.Resize(n / 2);
    auto* values = reinterpret_cast<double*>(out.GetPtr());
    TargetLib::Convert_32s64f(words.data(), values, n);
    TargetLib::MulC_64f_I(scaling, values, n);
}

}  // namespace

template <typename V>
void JIQReader::ReadSamples(V& out, std::int64_t firstSample, std::int64_t count) const {
    // out is resized only after the words were read, so a refused range or a failed read leaves it
    // unchanged. The type of out selects the ScaleInto overload.
    std::vector<std::int32_t> words;
    ReadWords(firstSample, count, words);
    ScaleInto(words, m_acqInfo.scaling, out);
}

void JIQReader::ReadIQSamples(VecCplx32& out, int k, int start, int count) {
    CheckRange(k, start, count);
    // Data sets follow one another without gaps, each numberSamples long: with 1000 samples per
    // set, sample 50 of set 2 is sample 2050 of the file. The product is formed in 64 bits, as it
    // can exceed int.
    ReadSamples(out, static_cast<std::int64_t>(k) * m_acqInfo.numberSamples + start, count);
}

void JIQReader::ReadIQSamples(VecCplx64& out, int k, int start, int count) {
    CheckRange(k, start, count);
    ReadSamples(out, static_cast<std::int64_t>(k) * m_acqInfo.numberSamples + start, count);
}

void JIQReader::ReadIQSamples(VecCplx32& out, int k) { ReadIQSamples(out, k, 0, m_acqInfo.numberSamples); }

void JIQReader::ReadIQSamples(VecCplx64& out, int k) { ReadIQSamples(out, k, 0, m_acqInfo.numberSamples); }

void JIQReader::ReadAllDataSetsIQSamples(VecCplx32& out) {
    // CheckRange is not needed, since the range comes from the header's own figures. ReadWords
    // still refuses a total that the file does not hold or that exceeds INT_MAX / 2 samples, even
    // where the single data sets could be read.
    ReadSamples(out, 0, static_cast<std::int64_t>(QueryNumDataSets()) * m_acqInfo.numberSamples);
}

void JIQReader::ReadAllDataSetsIQSamples(VecCplx64& out) {
    ReadSamples(out, 0, static_cast<std::int64_t>(QueryNumDataSets()) * m_acqInfo.numberSamples);
}

}  // namespace DSPL
