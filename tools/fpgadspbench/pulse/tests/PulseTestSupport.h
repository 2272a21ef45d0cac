/*
 * Formats the lines expected in the simulated board's call record and gives each pulse test a
 * temporary directory of its own. The call helpers return single lines, which tests join into a
 * sequence and compare with what the board recorded, so their spelling has to match the board's
 * exactly. The fixture builds on the board fixture: its setup opens the board first and then
 * creates the directory, which teardown removes with its contents.
 */
#pragma once
// Test support for the pulse tools: the board fixture with a scratch folder
// for descriptor and output files, and the call lines of the board's record
// that the commands' sequences are built of.
#include "tools/fpgadspbench/pulse/PulseCreation.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyx::fpgabench::test {

inline std::string writeCall(std::uint32_t address, std::uint32_t value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "WriteRegister(0x%02X, 0x%X)", address, value);
    return buf;
}

inline std::string readCall(std::uint32_t address) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ReadRegister(0x%02X)", address);
    return buf;
}

inline std::string pipeInCall(int pipe, unsigned block, unsigned length) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "WriteToBlockPipeIn(0x%02X, %u, %u)", pipe, block, length);
    return buf;
}

inline std::string pipeOutCall(unsigned block, unsigned length) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ReadFromBlockPipeOut(0xA0, %u, %u)", block, length);
    return buf;
}

class PulseFixture : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run in parallel processes apart.
        // Leftovers under the same name are removed before the directory is created.
        dir = std::filesystem::temp_directory_path() /
              ("vyx-pulse-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string File(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::vector<std::uint8_t> Bytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
    // The base class members that Ops() uses exist before this initialiser runs. The device opens
    // only later, in SetUp, which is why it is passed with each call.
    BoardOps ops = Ops();
};

}  // namespace vyx::fpgabench::test
