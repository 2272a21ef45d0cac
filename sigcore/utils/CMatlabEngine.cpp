#include "sigcore/utils/CMatlabEngine.h"

#include <cmath>

#include "sigcore/infra/DSPLMalloc.h"

namespace DSPL {

const char* const CMatlabEngine::kMembers[kMemberCount] = {
    "GetFullMatrix", "PutFullMatrix", "Execute", "MinimizeCommandWindow", "MaximizeCommandWindow",
    "GetCharArray",  "PutCharArray",  "Visible", "Quit"};

namespace {

// A size value from the server as an element count of one dimension; false
// for anything but a finite value in 0 .. the int range.
bool ToDimension(double v, int& out) {
    if (!(v >= 0.0 && v < 2147483648.0)) return false;
    out = static_cast<int>(v);
    return true;
}

// A filled part: two dimensions whose product is its number of values, no
// more than a vector can hold.
bool IsMatrix(const MatlabServer::Array& a) {
    if (a.dims.size() != 2 || a.dims[0] < 0 || a.dims[1] < 0) return false;
    const long long n = static_cast<long long>(a.dims[0]) * a.dims[1];
    return n == static_cast<long long>(a.values.size()) && n <= static_cast<long long>(DSPLMalloc::MAX_ELEMENTS);
}

}  // namespace

CMatlabEngine::CMatlabEngine(MatlabServerConnector& connector) {
    if (Record(connector.Connect(kProgramId, m_server)) != 0) return;
    if (!m_server) {
        Record(MatlabServerConnector::kClassNotRegistered);
        return;
    }
    for (const char* member : kMembers)
        if (Record(m_server->ResolveMember(member)) != 0) return;
    m_usable = true;
}

CMatlabEngine::~CMatlabEngine() = default;

int CMatlabEngine::Execute(const std::string& command) {
    if (!m_usable) return kNotUsable;
    return Record(m_server->Execute(command));
}

int CMatlabEngine::SetVisible(bool visible) {
    if (!m_usable) return kNotUsable;
    return Record(m_server->SetVisible(visible));
}

int CMatlabEngine::GetVisible(bool& visible) {
    if (!m_usable) return kNotUsable;
    return Record(m_server->GetVisible(visible));
}

int CMatlabEngine::PutMatrix(const std::string& name, MatlabServer::Array& real, MatlabServer::Array* imaginary) {
    if (!m_usable) return kNotUsable;
    const int n = static_cast<int>(real.values.size());
    real.dims = {1, n};
    MatlabServer::Array none{{0, 0}, {}};
    if (imaginary) imaginary->dims = {1, n};
    return Record(m_server->PutFullMatrix(name, kWorkspace, real, imaginary ? *imaginary : none));
}

int CMatlabEngine::QuerySize(const std::string& sizeName, int& rows, int& columns) {
    MatlabServer::Array size{{1, 2}, {0.0, 0.0}};
    MatlabServer::Array unused;
    if (Record(m_server->GetFullMatrix(sizeName, kWorkspace, size, unused)) != 0) return m_result;
    if (!IsMatrix(size) || size.values.size() < 2 || !ToDimension(size.values[0], rows) ||
        !ToDimension(size.values[1], columns) ||
        static_cast<long long>(rows) * columns > static_cast<long long>(DSPLMalloc::MAX_ELEMENTS))
        return Record(kBadMatrix);
    return 0;
}

int CMatlabEngine::GetMatrix(const std::string& name, int& rows, int& columns, MatlabServer::Array& real,
                             MatlabServer::Array* imaginary) {
    rows = columns = 0;
    if (!m_usable) return kNotUsable;
    const std::string sizeName = name + "Size";
    if (Execute(sizeName + "=size(" + name + ");") != 0) return m_result;
    int r = 0;
    int c = 0;
    int result = QuerySize(sizeName, r, c);
    if (result == 0) {
        MatlabServer::Array unused;
        MatlabServer::Array& im = imaginary ? *imaginary : unused;
        // The size answer alone allocates nothing (it may name billions of
        // values): the server hands over the values it has.
        real.dims = {r, c};
        real.values.clear();
        im.dims = {0, 0};
        im.values.clear();
        result = Record(m_server->GetFullMatrix(name, kWorkspace, real, im));
        // The imaginary part is either absent (real data) or as large as the real one.
        if (result == 0 && (!IsMatrix(real) || (!im.values.empty() && im.values.size() != real.values.size())))
            result = Record(kBadMatrix);
        if (result == 0) {
            rows = real.dims[0];
            columns = real.dims[1];
        }
    }
    Execute("clear " + sizeName);
    return result;
}

int CMatlabEngine::PutText(const std::string& name, const std::string& text) {
    if (!m_usable) return kNotUsable;
    return Record(m_server->PutCharArray(name, kWorkspace, text));
}

int CMatlabEngine::GetText(const std::string& name, std::string& text) {
    text.clear();
    if (!m_usable) return kNotUsable;
    if (Record(m_server->GetCharArray(name, kWorkspace, text)) != 0) text.clear();
    return m_result;
}

}  // namespace DSPL
