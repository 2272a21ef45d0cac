// The MFC gain configuration tables on CSV files the tests write themselves:
// the CSV reader (comments, the title line, blank, short and overlong lines,
// relative mode), the look-up by frequency and column, the choice of table
// and column by preamplifier and attenuation, and the loading of the five
// files through the device manager's flash file system.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "devices/bexel/calconst/MFCGainConfig.h"
#include "devices/bexel/calconst/MFCGainTable.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API {
namespace {

using VYX_API::test::FakeDataManager;
using VYXBexel_API::MFCGainConfig;
using VYXBexel_API::MFCGainTable;

constexpr int kGainColumns = 33;  // CSV columns 1..33: enough for every table's range

// The value a fixture table holds at CSV column c (1..33) of data line k:
// the table's hundreds, the column, and half a dB per line.
double Cell(int table, int c, int k) { return 100.0 * (table + 1) + c + 0.5 * k; }

// A table of `lines` data lines at 7.5, 8.0, 8.5 ... GHz, with a comment,
// the title line and a blank line among them.
std::string TableText(int table, int lines) {
    std::string s = "# MFC gain table " + std::string(1, static_cast<char>('A' + table)) + "\r\n";
    s += "FREQ(GHz),PA";
    for (int c = 2; c <= kGainColumns; ++c) s += "," + std::to_string(c - 2) + "dB";
    s += "\n\n";
    for (int k = 0; k < lines; ++k) {
        char field[64];
        std::snprintf(field, sizeof field, "%.1f", 7.5 + 0.5 * k);
        s += field;
        for (int c = 1; c <= kGainColumns; ++c) {
            std::snprintf(field, sizeof field, ", %.2f", Cell(table, c, k));
            s += field;
        }
        s += "\n";
    }
    return s;
}

class MFCGainTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(vyx::os::engineeringRoot()) / "_mfc";
        std::filesystem::create_directories(folder);
        GlobalLogger& log = GLOGGER();
        savedLogMask = log.getCurrentLogMask();
        log.setCurrentLogMask(~0ull);
        log.resetLog();
    }
    void TearDown() override {
        GLOGGER().setCurrentLogMask(savedLogMask);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Log() {
        std::vector<char> buf(LogBlock::kBlockSize);
        GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
        return std::string(buf.data());
    }
    void PutAll(FakeDataManager& manager, int skip = -1) {
        manager.mounted[0] = true;
        for (int t = 0; t < MFCGainConfig::kTableCount; ++t) {
            if (t == skip) continue;
            const std::string text = TableText(t, 11);
            manager.PutFlashFile(0, MFCGainConfig::kFileNames[t], std::vector<std::uint8_t>(text.begin(), text.end()));
        }
    }

    std::filesystem::path folder;
    std::uint64_t savedLogMask = 0;
};

TEST_F(MFCGainTest, MoreThanTenDataLinesMakeATable) {
    const struct {
        int lines;
        bool loaded;
    } cases[] = {{0, false}, {10, false}, {11, true}, {40, true}};
    for (const auto& c : cases) {
        MFCGainTable t;
        const std::string path = Write("count.csv", TableText(0, c.lines));
        EXPECT_EQ(t.LoadCSV(path.c_str(), false), c.loaded) << c.lines;
        EXPECT_EQ(t.IsLoaded(), c.loaded) << c.lines;
        EXPECT_EQ(t.GetCount(), c.lines);
        EXPECT_EQ(t.GetAtten_dB(7.5e9, 0), c.loaded ? Cell(0, 1, 0) : 0.0) << c.lines;
        EXPECT_EQ(Log().find("]Loaded " + path + "\n") != std::string::npos, c.loaded) << Log();
        GLOGGER().resetLog();
    }
}

TEST_F(MFCGainTest, ReadsTheLinesOfTheFormat) {
    const std::string text = "# made at the factory, FREQ in GHz\n"
                             "FREQ,PA,0dB,1dB\n"
                             "   \t\n"
                             "7.5, 1.0, 2.0, 2.5\r\n"
                             "7.000000001,abc,-1\n"
                             ",,\n"
                             "#trailer\n";
    const std::string path = Write("format.csv", text);
    for (bool relative : {false, true}) {
        MFCGainTable t;
        EXPECT_FALSE(t.LoadCSV(path.c_str(), relative));
        ASSERT_EQ(t.GetCount(), 3);
        EXPECT_EQ(t.GetFrequencies()[0], 7.5e9);
        EXPECT_EQ(t.GetFrequencies()[1], 7000000001.0);  // nearest whole hertz
        EXPECT_EQ(t.GetFrequencies()[2], 0.0);
        const std::vector<double> first = relative ? std::vector<double>{1.0, 0.0, 0.5} : std::vector<double>{1.0, 2.0, 2.5};
        EXPECT_EQ(t.GetRows()[0], first);
        EXPECT_EQ(t.GetRows()[1], (relative ? std::vector<double>{0.0, 0.0} : std::vector<double>{0.0, -1.0}));
        EXPECT_EQ(t.GetRows()[2], (std::vector<double>{0.0, 0.0}));
        EXPECT_EQ(t.GetCommentLines(), (std::vector<std::string>{"# made at the factory, FREQ in GHz", "#trailer"}));
    }

    MFCGainTable t;
    t.LoadCSV(path.c_str(), false);
    char out[256] = {};
    std::FILE* f = fmemopen(out, sizeof out - 1, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(t.WriteRows(f, "A: "));
    std::fclose(f);
    EXPECT_STREQ(out, "A: # made at the factory, FREQ in GHz\nA: #trailer\n");
    EXPECT_FALSE(t.WriteRows(nullptr, ""));
}

TEST_F(MFCGainTest, RelativeModeZeroesCsvColumnTwo) {
    const std::string path = Write("relative.csv", TableText(1, 11));
    MFCGainTable t;
    ASSERT_TRUE(t.LoadCSV(path.c_str(), true));
    for (int k = 0; k < 11; ++k) {
        const double f = 7.5e9 + 0.5e9 * k;
        EXPECT_EQ(t.GetAtten_dB(f, 0), Cell(1, 1, k)) << k;  // CSV column 1 stays as read
        EXPECT_EQ(t.GetAtten_dB(f, 1), 0.0) << k;
        EXPECT_DOUBLE_EQ(t.GetAtten_dB(f, 5), Cell(1, 6, k) - Cell(1, 2, k)) << k;
    }
}

TEST_F(MFCGainTest, LookUpByFrequency) {
    const std::string path = Write("lookup.csv", TableText(2, 11));
    MFCGainTable t;
    ASSERT_TRUE(t.LoadCSV(path.c_str(), false));
    const struct {
        double f;
        double expected;
    } cases[] = {
        {1.0e9, Cell(2, 4, 0)},               // below the first line: the first line, no extrapolation
        {7.5e9, Cell(2, 4, 0)},
        {7.75e9, Cell(2, 4, 0) + 0.25},       // halfway between two lines
        {8.0e9, Cell(2, 4, 1)},
        {12.5e9, Cell(2, 4, 10)},
        {40.0e9, Cell(2, 4, 10)},             // above the last line: the last line
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(t.GetAtten_dB(c.f, 3), c.expected) << c.f;
    EXPECT_EQ(t.GetAtten_dB(8.0e9, kGainColumns), 0.0);  // past the last column
    EXPECT_EQ(t.GetAtten_dB(8.0e9, -1), 0.0);
}

TEST_F(MFCGainTest, ShortAndOverlongLinesNeverReadPastARow) {
    std::string text = TableText(0, 11);
    text += "13.0, 1.0\n";                                  // a short line
    text += "13.5" + std::string(MFCGainTable::kMaxLineChars, ',') + "5\n";  // longer than a line may be
    text += "14.0, 7.0, 8.0\n";
    const std::string path = Write("short.csv", text);
    MFCGainTable t;
    ASSERT_TRUE(t.LoadCSV(path.c_str(), false));
    EXPECT_EQ(t.GetCount(), 13);  // the overlong line is skipped, the next one read
    EXPECT_EQ(t.GetFrequencies().back(), 14.0e9);
    EXPECT_EQ(t.GetAtten_dB(13.0e9, 0), 1.0);
    EXPECT_EQ(t.GetAtten_dB(13.0e9, 1), 0.0);  // the column the line does not have
    EXPECT_DOUBLE_EQ(t.GetAtten_dB(13.5e9, 1), 4.0);
    const std::string log = Log();
    EXPECT_NE(log.find(path + ": line 15 has fewer columns than the lines before it; missing columns read as 0"),
              std::string::npos) << log;
    EXPECT_NE(log.find(path + ": line 16 longer than 4096 characters skipped"), std::string::npos) << log;
}

TEST_F(MFCGainTest, AMissingFileReadsAsEmptyWithoutALog) {
    MFCGainTable t;
    ASSERT_TRUE(t.LoadCSV(Write("old.csv", TableText(0, 11)).c_str(), false));
    const std::string missing = (folder / "absent.csv").string();
    EXPECT_FALSE(t.LoadCSV(missing.c_str(), false));
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_TRUE(t.GetCommentLines().empty());
    EXPECT_EQ(t.GetAtten_dB(7.5e9, 0), 0.0);
    EXPECT_FALSE(t.LoadCSV(folder.string().c_str(), false));  // a folder is no table
    EXPECT_FALSE(t.LoadCSV(nullptr, false));
    EXPECT_EQ(Log().find("absent.csv"), std::string::npos);
}

TEST_F(MFCGainTest, RelativeGainChoosesTableAndColumn) {
    FakeDataManager manager;
    PutAll(manager);
    MFCGainConfig config;
    ASSERT_TRUE(config.LoadAll(manager, false));
    EXPECT_EQ(manager.CallCount("RetrievePathToFlashFile"), 5u);
    const double f = 7.5e9;  // the first line of every table
    const struct {
        bool preamp;
        double atten;
        double expected;
    } cases[] = {
        {false, 0.0, Cell(0, 2, 0)},    // A, column 1
        {false, -3.0, Cell(0, 5, 0)},   // the magnitude: A, column 4
        {false, 9.4, Cell(0, 11, 0)},   // A, column 10
        {false, 9.5, Cell(2, 2, 0)},    // rounds to 10: C, column 1
        {false, 29.0, Cell(2, 21, 0)},  // C, column 20
        {false, 30.0, Cell(3, 2, 0)},   // D, column 1
        {false, 51.4, Cell(3, 23, 0)},  // D, column 22
        {false, 51.5, 0.0},             // beyond D
        {true, 9.0, Cell(1, 11, 0)},    // B, column 10
        {true, 10.0, Cell(4, 2, 0)},    // E, column 1
        {true, 41.4, Cell(4, 33, 0)},   // E, column 32
        {true, 41.5, 0.0},              // beyond E
        {true, 1.0e300, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.GetRelativeGain_dB(f, c.preamp, c.atten), c.expected) << c.preamp << " " << c.atten;
    EXPECT_DOUBLE_EQ(config.GetRelativeGain_dB(7.75e9, false, 9.5), Cell(2, 2, 0) + 0.25);

    char name[64] = {}, version[16] = {};
    config.GetVersionEntry(name, version, sizeof name, sizeof version);
    EXPECT_STREQ(name, "MFC Amplitude calibration constants");
    EXPECT_STREQ(version, "0");
    char status[64] = "kept\n";
    config.AppendStatus(status, sizeof status);
    EXPECT_STREQ(status, "kept\n");
}

TEST_F(MFCGainTest, RelativeModeAppliesToThePreampOnTablesOnly) {
    FakeDataManager manager;
    PutAll(manager);
    MFCGainConfig config;
    ASSERT_TRUE(config.LoadAll(manager, true));
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, true, 0.0), 0.0);    // B, CSV column 2
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, true, 10.0), 0.0);   // E, CSV column 2
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, true, 12.0), Cell(4, 4, 0) - Cell(4, 2, 0));
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, false, 0.0), Cell(0, 2, 0));
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, false, 10.0), Cell(2, 2, 0));
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, false, 30.0), Cell(3, 2, 0));
}

TEST_F(MFCGainTest, OneMissingTableMakesTheConfigurationMissing) {
    FakeDataManager manager;
    PutAll(manager, MFCGainConfig::kTableD);
    MFCGainConfig config;
    EXPECT_FALSE(config.LoadAll(manager, false));
    EXPECT_FALSE(config.IsAllLoaded());
    EXPECT_TRUE(config.GetTable(MFCGainConfig::kTableA).IsLoaded());
    EXPECT_FALSE(config.GetTable(MFCGainConfig::kTableD).IsLoaded());
    EXPECT_EQ(manager.CallCount("RetrievePathToFlashFile"), 5u);
    for (double atten : {0.0, 15.0, 35.0}) EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, false, atten), 0.0);
    EXPECT_EQ(config.GetRelativeGain_dB(7.5e9, true, 15.0), 0.0);

    char name[64] = {}, version[16] = {};
    config.GetVersionEntry(name, version, sizeof name, sizeof version);
    EXPECT_STREQ(name, "MFC Amplitude calibration constants");
    EXPECT_STREQ(version, "MISSING");
    char small[4] = {};
    config.GetVersionEntry(small, small, sizeof small, sizeof small);
    EXPECT_STREQ(small, "MIS");  // cut to the buffer

    char status[64] = "RF signal path IF-VGA calibration constants\n";
    config.AppendStatus(status, 40);  // the text already fills the buffer: nothing appended
    EXPECT_STREQ(status, "RF signal path IF-VGA calibration constants\n");
    char text[80] = "x\n";
    config.AppendStatus(text, sizeof text);
    EXPECT_STREQ(text, "x\nMFC Amplitude calibration constants\n");
    char tight[38] = "x\n";
    config.AppendStatus(tight, sizeof tight);  // one byte short of the line and its terminator
    EXPECT_STREQ(tight, "x\n");

    // A flash file system that is not mounted gives no table at all; a
    // reload replaces what was there.
    manager.mounted[0] = false;
    EXPECT_FALSE(config.LoadAll(manager, false));
    EXPECT_FALSE(config.GetTable(MFCGainConfig::kTableA).IsLoaded());
    EXPECT_EQ(Log().find("jx_MFCGainConfig_D"), std::string::npos);
}

}  // namespace
}  // namespace VYX_API
