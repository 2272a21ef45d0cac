#pragma once
// The connection of the MATLAB debug bridge (MLAccess) to the automation
// server: start-up, commands, the command window's visibility, and matrices
// and texts in and out of the "base" workspace.
//
// Start-up connects to "Matlab.Application" through the connector and
// resolves the nine members the bridge relies on, in a fixed order; the
// first failure leaves the engine unusable with that result code.  Every
// operation returns the server's result code, or kNotUsable (1) when the
// engine is not usable.  Destruction releases the server without asking it
// to quit.  Belongs to one thread at a time; every command text is built
// per call, so separate engines may be used on separate threads.
#include <memory>
#include <string>

#include "sigcore/SigCoreExport.h"
#include "sigcore/utils/MatlabServer.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace DSPL {

class SIGCORE_EXPORT CMatlabEngine {
public:
    static constexpr const char* kProgramId = "Matlab.Application";
    static constexpr const char* kWorkspace = "base";
    // The result of every operation of an engine that is not usable.
    static constexpr int kNotUsable = 1;
    // A matrix whose size or dimensions the engine cannot take.
    static constexpr int kBadMatrix = static_cast<int>(0x80004005u);
    // The members resolved at start-up, in that order.
    static constexpr int kMemberCount = 9;
    static const char* const kMembers[kMemberCount];

    explicit CMatlabEngine(MatlabServerConnector& connector);
    CMatlabEngine(const CMatlabEngine&) = delete;
    CMatlabEngine& operator=(const CMatlabEngine&) = delete;
    virtual ~CMatlabEngine();

    bool IsUsable() const { return m_usable; }
    // The result code of the last server call.
    int GetResult() const { return m_result; }

    int Execute(const std::string& command);
    int SetVisible(bool visible);
    int GetVisible(bool& visible);

    // A 1 x n variable from real (and imaginary) values; real.dims and
    // imaginary.dims are set here.  imaginary null: real data.
    int PutMatrix(const std::string& name, MatlabServer::Array& real, MatlabServer::Array* imaginary);
    // The variable's size through a size query (the helper variable
    // "<name>Size", cleared afterwards), then the variable as rows x columns
    // into real (and imaginary: empty for real data; null: not wanted).
    // rows and columns are 0 unless the call succeeds.
    int GetMatrix(const std::string& name, int& rows, int& columns, MatlabServer::Array& real,
                  MatlabServer::Array* imaginary);

    int PutText(const std::string& name, const std::string& text);
    int GetText(const std::string& name, std::string& text);

private:
    int Record(int result) { return m_result = result; }
    int QuerySize(const std::string& sizeName, int& rows, int& columns);

    std::shared_ptr<MatlabServer> m_server;
    bool m_usable = false;
    int m_result = kNotUsable;
};

}  // namespace DSPL
