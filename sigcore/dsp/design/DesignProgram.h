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
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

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

}  // namespace vyx::design
