#pragma once
// A private engineering folder for one test: VYX_ENGINEERING_DIR points to a
// fresh folder (below the environment's engineering folder, named after the
// test and the process) while the object lives; the variable is restored and
// the folder removed afterwards.  Helpers for the files of the simulated
// acquisitions' control file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace MeasCoreTest {

namespace fs = std::filesystem;

class EngineeringFolder {
public:
    // prefix: the start of the folder's name.
    explicit EngineeringFolder(const std::string& prefix = "sim-") {
        const char* env = std::getenv("VYX_ENGINEERING_DIR");
        m_hadSaved = env != nullptr;
        if (m_hadSaved) m_saved = env;
        const fs::path base = m_hadSaved ? fs::path(m_saved) : fs::path(::testing::TempDir());
        m_dir = base / (prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        "-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all);
        setenv("VYX_ENGINEERING_DIR", m_dir.c_str(), 1);
    }
    ~EngineeringFolder() {
        if (m_hadSaved) {
            setenv("VYX_ENGINEERING_DIR", m_saved.c_str(), 1);
        } else {
            unsetenv("VYX_ENGINEERING_DIR");
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    EngineeringFolder(const EngineeringFolder&) = delete;
    EngineeringFolder& operator=(const EngineeringFolder&) = delete;

    const fs::path& Dir() const { return m_dir; }
    fs::path ControlFile() const { return m_dir / "VyxSimSigCtl.txt"; }
    // Writes the control file and gives it the modification time `seconds`.
    void WriteControl(const std::string& text, long seconds) const {
        std::ofstream(ControlFile(), std::ios::binary) << text;
        Touch(seconds);
    }
    void Touch(long seconds) const {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, ControlFile().c_str(), times, 0), 0);
    }

private:
    std::string m_saved;
    bool m_hadSaved = false;
    fs::path m_dir;
};

}  // namespace MeasCoreTest
