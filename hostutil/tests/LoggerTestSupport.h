#pragma once
// Test support for the shared log: a fixture that gives each test a block of
// its own (fresh private prefix), a direct view of that block and helpers to
// read the ring back.
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/tests/PrivateTestPrefix.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vyx::test {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrivateTestPrefix::fresh();
        ASSERT_EQ(vyx::os::ipcObjectName(std::string_view(VYX_API::LogBlock::kBlockName), m_blockName), 0);
    }

    std::unique_ptr<VYX_API::GlobalLogger> makeLogger() { return std::make_unique<VYX_API::GlobalLogger>(); }

    // The block as another process sees it.
    unsigned char* block() {
        if (!m_view.isOpen()) {
            EXPECT_EQ(m_view.createOrOpen(m_blockName, VYX_API::LogBlock::kBlockSize), 0);
        }
        return static_cast<unsigned char*>(m_view.data());
    }

    template <class T>
    T field(std::size_t offset) {
        T x;
        std::memcpy(&x, block() + offset, sizeof x);
        return x;
    }
    template <class T>
    void setField(std::size_t offset, T x) {
        std::memcpy(block() + offset, &x, sizeof x);
    }
    std::string text(std::size_t offset, std::size_t size) {
        const char* p = reinterpret_cast<const char*>(block() + offset);
        return std::string(p, strnlen(p, size));
    }

    // The whole ring, oldest first.
    static std::string ring(VYX_API::GlobalLogger& log) {
        std::vector<char> buf(VYX_API::LogBlock::kBlockSize);
        log.dumpLogData(buf.data(), static_cast<int>(buf.size()));
        return std::string(buf.data());
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        return out;
    }

    std::string m_blockName;
    vyx::os::SharedMemory m_view;
};

}  // namespace vyx::test
