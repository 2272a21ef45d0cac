#pragma once
// The IQT file reader of the binding layer: a native IQTReader opened by
// Initialize, read into managed arrays.  Before Initialize every operation
// raises System::Exception "IQTFileReaderWrapper.<operation> - Not
// Initialized"; ReadIQData raises "IQTFileReaderWrapper.ReadIQData - Invalid
// RetCnt" when the reader delivers another count than its vector holds.
// Native errors leave translated (DSPLExceptionCatcher); after Dispose the
// operations return 0, false or nothing.  One thread at a time.
#include <memory>
#include <string>

#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/managed/VYXArray.h"
#include "sigcore/utils/IQTReader.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT IQTReaderMCpp {
public:
    IQTReaderMCpp() = default;
    IQTReaderMCpp(const IQTReaderMCpp&) = delete;
    IQTReaderMCpp& operator=(const IQTReaderMCpp&) = delete;
    ~IQTReaderMCpp();
    void Dispose();

    void Initialize(const std::string& fileName);
    // Every sample of the file; count samples from sample start.
    bool GetData(VYX::Shared::IQArray* data);
    bool GetData(VYX::Shared::IQArray* data, int start, int count);
    // count samples from start within the first block; the count delivered.
    int ReadIQData(VYX::Shared::IQArray* data, int start, int count);
    int GetDataSize();
    int GetBlockSize();
    double GetCenterFrequency();
    int GetNofSamplesInBlock();
    double GetSamplingFrequency();
    double GetSpan();
    double GetDataScalingFactor();

private:
    DSPL::IQTReader& Native(const char* call);

    bool m_disposed = false;
    std::unique_ptr<DSPL::IQTReader> m_native;
    DSPL::VecCplx32 m_data;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
