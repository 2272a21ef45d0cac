#pragma once
// The MATLAB automation server as the debug bridge sees it: the members of
// its automation interface that CMatlabEngine calls, in a form that any
// service accepting them can implement (this platform has no automation
// server; MatlabServerConnector::Default reports it missing).
//
// Every member returns the server's result code: 0 for success, anything
// else a failure.  Texts are UTF-8.  Matrices are two-dimensional arrays of
// doubles in the server's storage order (column by column); the workspace
// is always "base".
#include <string>
#include <vector>

#include "sigcore/SigCoreExport.h"

namespace DSPL {

class SIGCORE_EXPORT MatlabServer {
public:
    // A real or imaginary part: its dimensions and values.  Sent with two
    // dimensions (rows, columns); an empty imaginary part stands for real
    // data.  GetFullMatrix receives it dimensioned to the variable's size
    // (without values) and fills it; the server may change the dimensions.
    struct Array {
        std::vector<int> dims;
        std::vector<double> values;
    };

    virtual ~MatlabServer();

    // Looks up a member of the automation interface by name (the start-up
    // check that the server offers everything the engine calls).
    virtual int ResolveMember(const std::string& member) = 0;

    virtual int Execute(const std::string& command) = 0;
    // Creates or replaces a variable from a real and an imaginary part.
    virtual int PutFullMatrix(const std::string& name, const std::string& workspace, const Array& real,
                              const Array& imaginary) = 0;
    virtual int GetFullMatrix(const std::string& name, const std::string& workspace, Array& real, Array& imaginary) = 0;
    virtual int PutCharArray(const std::string& name, const std::string& workspace, const std::string& text) = 0;
    virtual int GetCharArray(const std::string& name, const std::string& workspace, std::string& text) = 0;
    // The command window's visibility.
    virtual int GetVisible(bool& visible) = 0;
    virtual int SetVisible(bool visible) = 0;
};

}  // namespace DSPL
