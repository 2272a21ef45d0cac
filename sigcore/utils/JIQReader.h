#pragma once
// Reader of ".jiq" IQ recordings: an XML header followed by the binary
// samples of one or more data sets.
//
// The first line holds the root element <DataFile offset="nnnnnnnnn" ...>,
// whose offset attribute is the byte offset of the samples and so the
// length of the header.  The header (those bytes, at most MAX_HEADER_BYTES)
// is parsed as XML, and values are taken from elements by name:
//  - acquisition (up to the end of <DataSetsCollection>): Frequency,
//    AcquisitionBandwidth, MaxSpan, SamplingFrequency (units "Hz"),
//    RFAttenuation (units "dB"), ReferenceLevel (units "dBm"), NumberSamples
//    (samples per data set) and Scaling (the factor of the stored integers);
//  - one data set per <DataSet> element, with its TriggerPosition and
//    TimestampOffset (units "Seconds");
//  - setup (up to the end of <Setup>): the Value of the NumericParameter
//    elements with pid "anOffset" and with pid "anLenReq" named "Analysis
//    Length Requested".
// Values that the header does not hold are 0.  The samples of the data sets
// follow one another from the offset; a sample is two little-endian int32,
// I then Q.
//
// Only the header is parsed, so text inside the samples is never taken for
// header elements.  A header that is no well-formed XML, an offset beyond
// the end of the file or a NumberSamples that is no sample count are
// refused at construction with 13002 "error reading file"; a sample range
// that the file does not hold is refused with 13002 when it is read.
// Without an offset attribute (offset -1) the whole file is the header and
// has no samples.  The file stays open from construction to destruction;
// not copyable.  One thread at a time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/BinaryFile.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DSPL {

class SIGCORE_EXPORT JIQReader {
public:
    // Longest header that is read into memory.
    static constexpr std::uint64_t MAX_HEADER_BYTES = std::uint64_t{16} << 20;
    // Longest first line searched for the offset attribute.
    static constexpr int LINE_CHARS = 1022;

    struct AcqInfoStruct {
        double samplingFrequency;  // Hz
        std::int32_t numberSamples;  // per data set
        double scaling;             // volts per stored integer
        double centerFrequency;     // Hz
        double acquisitionBandwidth;  // Hz
        double maxSpan;             // Hz
        double rfAttenuation;       // dB
        double referenceLevel;      // dBm
    };
    struct SetupInfoStruct {
        double analysisOffset;           // "anOffset"
        double analysisLengthRequested;  // "anLenReq"
    };
    struct DataSetInfoStruct {
        double triggerPosition;  // s
        double timestampOffset;  // s
    };

    // Opens the file and reads its header: 13001 "error opening file" when
    // it cannot be opened (or is no regular file), 13002 for a refused
    // header, 11001 when the header cannot be held in memory.
    explicit JIQReader(const char* path);
    JIQReader(const JIQReader&) = delete;
    JIQReader& operator=(const JIQReader&) = delete;
    ~JIQReader();

    int QueryNumDataSets() const { return static_cast<int>(m_dataSets.size()); }
    int QueryNumSamples() const { return m_acqInfo.numberSamples; }
    void QueryAcqInfo(AcqInfoStruct& info) const { info = m_acqInfo; }
    void QuerySetupInfo(SetupInfoStruct& info) const { info = m_setupInfo; }
    // Data set k (0-based); an index outside the table throws 10002
    // "invalid input parameter", info unchanged.
    void QueryDataSetInfo(DataSetInfoStruct& info, int k) const;

    // All samples of data set k, scaled; out resized to the samples read.
    void ReadIQSamples(VecCplx32& out, int k);
    void ReadIQSamples(VecCplx64& out, int k);
    // count samples of data set k from sample start.  k outside the data
    // sets, start or count negative, or start + count beyond NumberSamples:
    // 10002; samples the file does not hold (or no offset): 13002.  out is
    // unchanged when a read is refused.
    void ReadIQSamples(VecCplx32& out, int k, int start, int count);
    void ReadIQSamples(VecCplx64& out, int k, int start, int count);
    // Every data set, one after another.
    void ReadAllDataSetsIQSamples(VecCplx32& out);
    void ReadAllDataSetsIQSamples(VecCplx64& out);

private:
    void ExtractBinDataOffset();
    void ParseHeader();
    // Checks count samples from sample firstSample of the data (counted
    // over all data sets) against the file and reads their 2 * count int32
    // values into words.
    void ReadWords(std::int64_t firstSample, std::int64_t count, std::vector<std::int32_t>& words) const;
    // The same samples, scaled, into out.
    template <typename V>
    void ReadSamples(V& out, std::int64_t firstSample, std::int64_t count) const;
    void CheckRange(int k, int start, int count) const;

    std::string m_path;
    Detail::BinaryFile m_file;
    AcqInfoStruct m_acqInfo{};
    SetupInfoStruct m_setupInfo{};
    std::vector<DataSetInfoStruct> m_dataSets;
    std::int64_t m_dataOffset = -1;
};

}  // namespace DSPL
