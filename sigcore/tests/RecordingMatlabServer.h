#pragma once
// A stand-in MATLAB automation server for the bridge's tests: it records
// every member call and every command text, keeps the variables put into
// its workspace, and understands the two commands the engine itself sends
// (the size query "<v>Size=size(<v>);" and "clear <v>").  Every other
// command is only recorded.  Failures are injected per member.
#include <map>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "sigcore/utils/MatlabServer.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace SigCoreTest {

class RecordingMatlabServer : public DSPL::MatlabServer {
public:
    // What the server answers for an unknown member or a failed command.
    static constexpr int kUnknownName = static_cast<int>(0x80020006u);
    static constexpr int kCommandFailed = static_cast<int>(0x80020009u);

    struct Variable {
        std::vector<int> dims;
        std::vector<double> re;
        std::vector<double> im;  // empty: real data
        std::string text;        // character arrays
    };

    std::vector<std::string> resolved;  // ResolveMember names, in order
    std::vector<std::string> commands;  // Execute texts, in order
    std::vector<std::string> calls;     // every member call, as "Member name ..."
    std::map<std::string, Variable> variables;
    // The answer of the size query for a variable, in place of its dimensions.
    std::map<std::string, std::vector<double>> sizeAnswer;
    std::string missingMember;
    int failure = 0;  // when set, every data and command member fails with it
    bool outOfMemory = false;  // when set, GetFullMatrix throws std::bad_alloc (an answer too large to hold)
    bool visible = false;

    int ResolveMember(const std::string& member) override {
        resolved.push_back(member);
        return member == missingMember ? kUnknownName : 0;
    }

    int Execute(const std::string& command) override {
        commands.push_back(command);
        calls.push_back("Execute " + command);
        if (failure) return failure;
        static const std::regex sizeQuery(R"(^(\w+)Size=size\((\w+)\);$)");
        static const std::regex clear(R"(^clear (\w+)$)");
        std::smatch m;
        if (std::regex_match(command, m, sizeQuery) && m[1] == m[2]) {
            const auto v = variables.find(m[1]);
            if (v == variables.end()) return kCommandFailed;
            Variable size;
            const auto answer = sizeAnswer.find(m[1]);
            if (answer != sizeAnswer.end()) {
                size.re = answer->second;
            } else {
                for (int d : v->second.dims) size.re.push_back(d);
            }
            size.dims = {1, static_cast<int>(size.re.size())};
            variables[std::string(m[1]) + "Size"] = size;
        } else if (std::regex_match(command, m, clear)) {
            variables.erase(m[1]);
        }
        return 0;
    }

    int PutFullMatrix(const std::string& name, const std::string& workspace, const Array& real,
                      const Array& imaginary) override {
        calls.push_back("PutFullMatrix " + name + " " + workspace + " " + Dims(real.dims) +
                        (imaginary.values.empty() ? "" : " complex"));
        if (failure) return failure;
        variables[name] = {real.dims, real.values, imaginary.values, {}};
        return 0;
    }

    // Answers with the variable's own dimensions and values, whatever the
    // caller dimensioned.
    int GetFullMatrix(const std::string& name, const std::string& workspace, Array& real, Array& imaginary) override {
        calls.push_back("GetFullMatrix " + name + " " + workspace + " " + Dims(real.dims));
        if (outOfMemory) throw std::bad_alloc();
        if (failure) return failure;
        const auto v = variables.find(name);
        if (v == variables.end()) return kCommandFailed;
        real.dims = v->second.dims;
        real.values = v->second.re;
        imaginary.dims = v->second.im.empty() ? std::vector<int>{0, 0} : v->second.dims;
        imaginary.values = v->second.im;
        return 0;
    }

    int PutCharArray(const std::string& name, const std::string& workspace, const std::string& text) override {
        calls.push_back("PutCharArray " + name + " " + workspace + " " + text);
        if (failure) return failure;
        variables[name] = {{1, static_cast<int>(text.size())}, {}, {}, text};
        return 0;
    }

    int GetCharArray(const std::string& name, const std::string& workspace, std::string& text) override {
        calls.push_back("GetCharArray " + name + " " + workspace);
        if (failure) return failure;
        const auto v = variables.find(name);
        if (v == variables.end()) return kCommandFailed;
        text = v->second.text;
        return 0;
    }

    int GetVisible(bool& value) override {
        calls.push_back("GetVisible");
        value = visible;
        return failure;
    }

    int SetVisible(bool value) override {
        calls.push_back(std::string("SetVisible ") + (value ? "true" : "false"));
        if (!failure) visible = value;
        return failure;
    }

    static std::string Dims(const std::vector<int>& dims) {
        std::string s;
        for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? "x" : "") + std::to_string(dims[i]);
        return s;
    }
};

// Hands out its one recording server, or fails with a set code.
class RecordingConnector : public DSPL::MatlabServerConnector {
public:
    std::shared_ptr<RecordingMatlabServer> server = std::make_shared<RecordingMatlabServer>();
    std::vector<std::string> programIds;
    int failure = 0;

    int Connect(const std::string& programId, std::shared_ptr<DSPL::MatlabServer>& out) override {
        programIds.push_back(programId);
        if (failure) return failure;
        out = server;
        return 0;
    }
};

}  // namespace SigCoreTest
