// Vector import and export: caller arrays in every element form, the parts
// of complex vectors, the text-file column cases, and the console and file
// dump formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::ErrorCode;

namespace {

// A text file in a private temporary folder, removed with the fixture.
class VecImportExportFiles : public testing::Test {
protected:
    // Moves data between vectors and caller arrays, text files, stdout and dump files, and
    // compares the results value by value or as exact text. The tests that need files run on a
    // fixture: SetUp makes a fresh folder, Path notes every name it hands out, Write creates a
    // file under such a name, and TearDown removes the noted files and then the folder. A test
    // must therefore take its file names from Path or Write, or the folder is not empty at the end
    // and stays behind.
    void SetUp() override {
        char pattern[] = "/tmp/vecio-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern has to be a writable array and is
        // copied to m_dir only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // rmdir takes only an empty folder, so the files go first. Some noted paths were never
        // created; removing them just fails, and the result is ignored.
        for (const std::string& f : m_files) std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        // Binary mode writes "\r\n" as given, and the temporary stream closes at the end of the
        // statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Path(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    // A missing file reads as "" just like an empty one, so a test that cares about the difference
    // must check existence itself.
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string m_dir;
    std::vector<std::string> m_files;
};

using VecTest::Doubles;

TEST(VecImportExport, ArrayForms) {
    VecReal32 v(4);
    const float fa[3] = {1, 2, 3};
    // A count of 0 empties the vector, although it held 4 elements.
    v.Import(fa, 0);
    EXPECT_EQ(v.GetSize(), 0);
    const short s[2] = {-32768, 32767};
    v.Import(s, 2);
    EXPECT_EQ(Doubles(v), (std::vector<double>{-32768.0, 32767.0}));
    const unsigned short u[1] = {65535};
    v.Import(u, 1);
    EXPECT_EQ(v[0], 65535.0f);
    const double da[2] = {0.1, 1e300};
    v.Import(da, 2);
    EXPECT_EQ(v[0], 0.1f);
    double wide[2] = {};
    v.Export(wide, 1);
    EXPECT_EQ(wide[0], static_cast<double>(0.1f));
    EXPECT_EQ(wide[1], 0.0);  // only n elements are written

    VecCplx32 c;
    const float inter[6] = {1, 2, 3, 4, 5, 6};
    // The count is in complex elements, so 3 reads six floats: element k takes inter[2k] and
    // inter[2k + 1].
    c.Import(inter, 3);
    ASSERT_EQ(c.GetSize(), 3);
    EXPECT_EQ(c[1].re, 3.0f);
    EXPECT_EQ(c[2].im, 6.0f);
    const double re[2] = {0.5, 1.5}, im[2] = {-0.5, -1.5};
    // The two-array form takes the real and imaginary parts separately and narrows them from
    // double; these values are exact in float.
    c.Import(re, im, 2);
    EXPECT_EQ(c[1].im, -1.5f);
    float outRe[2], outIm[2];
    c.Export(outRe, outIm, 2);
    EXPECT_EQ(outRe[1], 1.5f);
    EXPECT_EQ(outIm[0], -0.5f);
    Cplx32 pairs[2];
    c.Export(pairs, 2);
    EXPECT_EQ(pairs[0].re, 0.5f);
    VecReal32 parts;
    c.GetImag(parts);
    EXPECT_EQ(Doubles(parts), (std::vector<double>{-0.5, -1.5}));
    c.GetReal(parts);
    EXPECT_EQ(Doubles(parts), (std::vector<double>{0.5, 1.5}));

    VecCplx64 c64;
    const float fre[1] = {0.1f}, fim[1] = {0.2f};
    c64.Import(fre, fim, 1);
    EXPECT_EQ(c64[0].im, static_cast<double>(0.2f));
    // Importing another vector takes over its size too: c64 goes from one element to two.
    c64.Import(c);
    EXPECT_EQ(c64.GetSize(), 2);
    VecReal64 r64;
    c64.GetReal(r64);
    EXPECT_EQ(r64[1], 1.5);
    VecCplx64 fromParts;
    fromParts.Import(r64, r64);
    EXPECT_EQ(fromParts[0].im, 0.5);
}

TEST_F(VecImportExportFiles, ColumnImportCases) {
    // Five numbers with mixed line ends. Asking for the second column gives 2 and 4, as 5 has no
    // partner; without it every number is read in turn, wherever the lines break.
    const std::string pairs = Write("pairs.txt", "1 2\n3 4\r\n5\n");
    VecReal32 v;
    v.Import(pairs.c_str(), true);
    EXPECT_EQ(Doubles(v), (std::vector<double>{2, 4}));  // the unfinished record is dropped
    v.Import(pairs.c_str(), false);
    EXPECT_EQ(Doubles(v), (std::vector<double>{1, 2, 3, 4, 5}));

    const std::string triples = Write("triples.txt", "1 10 100\n2 20 200\n3 30 300\n");
    struct Case {
        int columns, column;
        std::vector<double> expected;
    };
    // Columns are counted from 0, and one outside the record, such as 7 of 3 or 5 of 1, falls back
    // to column 0. Records are formed from the running sequence of numbers, not from lines: two
    // columns pair up (1, 10), (100, 2), (20, 200), (3, 30).
    const Case cases[] = {
        {3, 2, {100, 200, 300}}, {3, 1, {10, 20, 30}}, {3, 7, {1, 2, 3}},       {3, 0, {1, 2, 3}},
        // Two columns over nine numbers: four pairs, the ninth number dropped.
        {2, 1, {10, 2, 200, 30}}, {2, 0, {1, 100, 20, 3}}, {1, 5, {1, 10, 100, 2, 20, 200, 3, 30, 300}},
    };
    for (const Case& c : cases) {
        VecReal64 d;
        d.Import(triples.c_str(), c.columns, c.column);
        EXPECT_EQ(Doubles(d), c.expected) << c.columns << " " << c.column;
    }

    VecCplx32 c;
    // With true the first of three columns is skipped and the other two become re and im: 30 and
    // 300 in the last row. With false successive numbers are paired, which gives four elements and
    // drops the final 300.
    c.Import(triples.c_str(), true);
    ASSERT_EQ(c.GetSize(), 3);
    EXPECT_EQ(c[2].re, 30.0f);
    EXPECT_EQ(c[2].im, 300.0f);
    VecCplx64 c2;
    c2.Import(triples.c_str(), false);
    ASSERT_EQ(c2.GetSize(), 4);
    EXPECT_EQ(c2[1].re, 100.0);
    EXPECT_EQ(c2[1].im, 2.0);

    VecReal32 none(3);
    // Reading stops at the first token that is not a number. Here that is at once, and the three
    // old elements are gone; in the next file 1 and 2 are kept and the 3 after x is not reached.
    none.Import(Write("text.txt", "abc 1 2\n").c_str(), false);
    EXPECT_EQ(none.GetSize(), 0);
    VecReal32 stop;
    stop.Import(Write("stop.txt", "1 2 x 3\n").c_str(), false);
    EXPECT_EQ(Doubles(stop), (std::vector<double>{1, 2}));

    VecReal32 kept = VecReal32(2);
    kept[0] = 7;
    // A file that cannot be opened is reported before the vector is touched, so size and contents
    // survive.
    EXPECT_EQ(ErrorCode([&] { kept.Import(Path("missing.txt").c_str(), false); }), DSPL_ERR_FILE_OPEN);
    EXPECT_EQ(kept.GetSize(), 2);
    EXPECT_EQ(kept[0], 7.0f);
}

TEST(VecImportExport, ConsoleDumpFormats) {
    VecReal32 ten(10);
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<float>(i) + 0.5f;
    testing::internal::CaptureStdout();
    // The argument is the number of elements shown at each end, with a dotted line standing for
    // the middle.
    ten.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n [ 0]= 0.5\n [ 1]= 1.5\n.................\n [ 8]= 8.5\n [ 9]= 9.5");
    testing::internal::CaptureStdout();
    // Five from each end cover all ten elements, so there is no dotted line: 4 and 5 stand on
    // adjoining lines and no point follows the last value.
    ten.Dump(5);
    const std::string all = testing::internal::GetCapturedStdout();
    EXPECT_EQ(all.find('.', all.find("9.5") + 3), std::string::npos);
    EXPECT_NE(all.find("\n [ 4]= 4.5\n [ 5]= 5.5"), std::string::npos);

    VecReal64 d(3);
    d[0] = 1;
    d[1] = 2;
    d[2] = 3;
    testing::internal::CaptureStdout();
    d.Dump(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n [ 0]= 1\n.............................\n [ 2]= 3");

    VecCplx64 c(3);
    c[0] = {1, 2};
    c[2] = {5, 6};
    testing::internal::CaptureStdout();
    // A shortened complex dump puts one space between the parts in its head and two in its tail,
    // while the full dump below uses two throughout. Both spacings are part of the expected text.
    c.Dump(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n [ 0]= 1 2 \n.................\n [ 2]= 5  6 ");
    testing::internal::CaptureStdout();
    c.Dump(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n [ 0]= 1  2 \n [ 1]= 0  0 \n [ 2]= 5  6 ");

    VecCplx32 c32(1);
    c32[0] = {-1.5f, 2};
    testing::internal::CaptureStdout();
    c32.Dump(4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n [ 0]= -1.5  2 ");
    testing::internal::CaptureStdout();
    // An empty vector prints nothing, not even the leading newline.
    VecReal32().Dump(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(VecImportExportFiles, FileDumpFormats) {
    VecReal32 f(2);
    f[0] = 0.1f;
    f[1] = -2;
    const std::string p1 = Path("f.txt");
    testing::internal::CaptureStdout();
    // With true the dump also reports the saved path on stdout; with false it is silent.
    f.Dump(p1.c_str(), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n====" + p1 + " saved");
    char line[128];
    // Twenty decimals show the float's own value, 0.10000000149011611938, so the expected line is
    // formatted from 0.1f and not typed as 0.1.
    std::snprintf(line, sizeof line, "%10d        %.20f\n", 0, static_cast<double>(0.1f));
    EXPECT_EQ(Read(p1), std::string(line) + "         1        -2.00000000000000000000\n");

    VecReal64 d(1);
    d[0] = 0.1;  // %.16g: the shortest form that has 16 significant digits
    const std::string p2 = Path("d.txt");
    testing::internal::CaptureStdout();
    d.Dump(p2.c_str(), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Read(p2), "         0        0.1\n");

    VecCplx32 c(1);
    c[0] = {0.5f, -0.25f};
    const std::string p3 = Path("c.txt");
    c.Dump(p3.c_str(), false);
    EXPECT_EQ(Read(p3), "         0    0.50000000000000000000  -0.25000000000000000000\n");

    VecCplx64 z(1);
    z[0] = {1.0 / 3, 2};
    const std::string p4 = Path("z.txt");
    z.Dump(p4.c_str(), false);
    EXPECT_EQ(Read(p4), "         0    0.3333333333333333  2\n");

    const std::string p5 = Path("empty.txt");
    VecReal32().Dump(p5.c_str(), false);
    // An empty vector still creates its file. Read would return "" without one, hence the separate
    // check.
    EXPECT_TRUE(std::ifstream(p5).good());
    EXPECT_EQ(Read(p5), "");

    // Dump does not create folders, so a path through a folder that is not there fails to open.
    EXPECT_EQ(ErrorCode([&] { f.Dump(Path("no/such/dir.txt").c_str(), false); }), DSPL_ERR_FILE_OPEN);
}

}  // namespace
}  // namespace DSPL
