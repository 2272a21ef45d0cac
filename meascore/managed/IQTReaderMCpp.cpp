/*
 * Opens an IQT file through a native reader and hands its samples and header values to managed
 * callers. Initialize must come first, because the other operations reach the reader through
 * Native, which throws while there is none. Samples take two steps: the native reader fills
 * m_data, and the helper copies that vector into the caller's array. Since m_data is shared by the
 * reading methods, their calls must not overlap.
 */
#include "meascore/managed/IQTReaderMCpp.h"

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

IQTReaderMCpp::~IQTReaderMCpp() { Dispose(); }

void IQTReaderMCpp::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

// A second call replaces the reader. The new one is built before the assignment, so if opening
// fails the earlier reader stays in use.
void IQTReaderMCpp::Initialize(const std::string& fileName) {
    if (m_disposed) return;
    m_native = DSPLExceptionCatcher::Translated([&] { return std::make_unique<DSPL::IQTReader>(fileName.c_str()); });
}

DSPL::IQTReader& IQTReaderMCpp::Native(const char* call) {
    if (!m_native) throw System::Exception(std::string("IQTFileReaderWrapper.") + call + " - Not Initialized");
    return *m_native;
}

// Delegates to the ranged overload with start 0 and the file's sample count, so a file of 5000
// samples is read as (0, 5000).
bool IQTReaderMCpp::GetData(VYX::Shared::IQArray* data) {
    if (m_disposed) return false;
    DSPL::IQTReader& reader = Native("GetData");
    return GetData(data, 0, reader.GetNoflSamplesInFile());
}

bool IQTReaderMCpp::GetData(VYX::Shared::IQArray* data, int start, int count) {
    if (m_disposed) return false;
    DSPL::IQTReader& reader = Native("GetData");
    const bool ok = DSPLExceptionCatcher::Translated([&] { return reader.ReadIQData(start, count, m_data); });
    // The copy happens whatever the read reported, so callers must check the result before they
    // use data.
    Helper::CopyIQ32(m_data, data);
    return ok;
}

int IQTReaderMCpp::ReadIQData(VYX::Shared::IQArray* data, int start, int count) {
    if (m_disposed) return 0;
    DSPL::IQTReader& reader = Native("ReadIQData");
    const int delivered = DSPLExceptionCatcher::Translated([&] { return reader.ReadIQData(0, start, count, m_data); });
    // Checked before the copy, so a mismatch, such as 100 reported with 128 in the vector, leaves
    // data untouched.
    if (delivered != m_data.GetSize()) throw System::Exception("IQTFileReaderWrapper.ReadIQData - Invalid RetCnt");
    Helper::CopyIQ32(m_data, data);
    return delivered;
}

// m_disposed is tested first because Dispose also empties m_native, and Native would then throw
// instead of letting the getter return zero. The getters below follow the same pattern.
int IQTReaderMCpp::GetDataSize() { return m_disposed ? 0 : Native("GetDataSize").GetNoflSamplesInFile(); }
int IQTReaderMCpp::GetBlockSize() { return m_disposed ? 0 : Native("GetBlockSize").GetBlockSize(); }
double IQTReaderMCpp::GetCenterFrequency() { return m_disposed ? 0.0 : Native("GetCenterFrequency").GetCenterFrequency(); }
int IQTReaderMCpp::GetNofSamplesInBlock() { return m_disposed ? 0 : Native("GetNofSamplesInBlock").GetNofSamplesInBlock(); }
double IQTReaderMCpp::GetSamplingFrequency() {
    return m_disposed ? 0.0 : Native("GetSamplingFrequency").GetSamplingFrequency();
}
double IQTReaderMCpp::GetSpan() { return m_disposed ? 0.0 : Native("GetSpan").GetSpan(); }
double IQTReaderMCpp::GetDataScalingFactor() {
    return m_disposed ? 0.0 : Native("GetDataScalingFactor").GetScalingFactor();
}

}  // namespace Quvenne::RF::Talsen::MeasCore
