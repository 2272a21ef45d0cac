#pragma once
// A private temporary folder for tests that write and read text files; the
// folder and everything in it go with the object.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VecTest {

class TextFileFolder {
public:
    TextFileFolder() {
        char pattern[] = "/tmp/sigcore-text-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) m_dir = made;
    }
    ~TextFileFolder() {
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    TextFileFolder(const TextFileFolder&) = delete;
    TextFileFolder& operator=(const TextFileFolder&) = delete;

    bool Ready() const { return !m_dir.empty(); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string m_dir;
};

}  // namespace VecTest
