#pragma once
// Command line shared by the design programs that write a stored table as
// C++ source:
//
//   PROGRAM FILE           writes the design to FILE
//   PROGRAM --check FILE   designs it again and compares it with FILE
//                          (exit status 1 on a difference)
//
// design() gives the text (empty when no design is possible); agree(stored,
// designed, path) compares the stored text with it, says on stdout or stderr
// how they compare and answers whether they agree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vyx::design {

inline int RunDesignProgram(int argc, char** argv, const std::function<std::string()>& design,
                            const std::function<bool(const std::string& stored, const std::string& designed,
                                                     const char* path)>& agree) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: %s FILE | --check FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    const std::string text = design();
    if (text.empty()) {
        std::fprintf(stderr, "%s: no design\n", argv[0]);
        return 1;
    }
    if (!check) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        return out.good() ? 0 : 1;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    return agree(stored.str(), text, path) ? 0 : 1;
}

// The agreement of designs whose stored text must be the designed text byte
// for byte; a difference is reported with the first line it is on.
inline bool SameText(const std::string& stored, const std::string& designed, const char* path) {
    if (stored != designed) {
        std::size_t line = 1;
        for (std::size_t i = 0; i < stored.size() && i < designed.size() && stored[i] == designed[i]; ++i) {
            line += stored[i] == '\n';
        }
        std::fprintf(stderr, "%s differs from the design from line %zu on\n", path, line);
        return false;
    }
    std::printf("%s agrees with the design\n", path);
    return true;
}

// Writes `const float NAME[n] = { ... };` with six values a line, each with
// the nine significant digits that give the float back exactly.
inline void EmitFloatTable(std::ostringstream& os, const char* name, const std::vector<float>& t) {
    os << "const float " << name << "[" << t.size() << "] = {\n";
    char buf[32];
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(t[i]));
        if (!std::strpbrk(buf, ".en")) std::strcat(buf, ".0");
        std::strcat(buf, "f");
        os << (i % 6 == 0 ? "    " : " ") << buf << ",";
        if (i % 6 == 5 || i + 1 == t.size()) os << "\n";
    }
    os << "};\n\n";
}

// The float literals of the tables that EmitFloatTable wrote, in order.
inline std::vector<double> FloatLiterals(const std::string& text) {
    std::vector<double> v;
    std::istringstream is(text);
    std::string line;
    while (std::getline(is, line)) {
        if (line.rfind("    ", 0) != 0) continue;
        const char* p = line.c_str();
        char* end = nullptr;
        for (;;) {
            while (*p == ' ' || *p == ',') ++p;
            if (!*p) break;
            const double x = std::strtod(p, &end);
            if (end == p) break;
            v.push_back(x);
            p = end;
            if (*p == 'f') ++p;
        }
    }
    return v;
}

// The agreement of designs whose stored taps may differ from the designed
// ones in the last bits (another processor's mathematical functions): the
// same number of taps, each within relTol of the design (and absTol of a tap
// near zero).
inline bool SameFloats(const std::string& stored, const std::string& designed, const char* path, double relTol,
                       double absTol = 1e-12) {
    const std::vector<double> want = FloatLiterals(designed), have = FloatLiterals(stored);
    if (want.size() != have.size()) {
        std::fprintf(stderr, "%s: %zu taps stored, %zu designed\n", path, have.size(), want.size());
        return false;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::fabs(want[i] - have[i]) > relTol * std::fabs(want[i]) + absTol) {
            std::fprintf(stderr, "%s: tap %zu is %.9g, the design gives %.9g\n", path, i, have[i], want[i]);
            return false;
        }
    }
    std::printf("%zu stored taps agree with the design\n", want.size());
    return true;
}

}  // namespace vyx::design
