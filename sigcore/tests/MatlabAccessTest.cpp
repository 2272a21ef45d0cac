// MATLAB debug bridge: the missing-server path of this platform, the start-up
// member check, the exact command texts of commands, variables and plots,
// the escaping of every caller text that lands in a command, the refusal of
// names that are not identifiers, and reading variables back through the
// size query (storage order, absent, empty, malformed and failing servers).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/tests/RecordingMatlabServer.h"
#include "sigcore/tests/VecTestSupport.h"
#include "sigcore/utils/CMatlabEngine.h"
#include "sigcore/utils/MatlabAccess.h"

namespace DSPL {
using SigCoreTest::RecordingConnector;
using SigCoreTest::RecordingMatlabServer;
using Strings = std::vector<std::string>;

namespace {

// Converts calendar numbers to the offsets std::tm stores: years count from 1900 and months from
// 0, so (2024, 3, 5) becomes tm_year 124, tm_mon 2, tm_mday 5. The weekday, day of the year and
// daylight flag stay zero, because nothing normalises the value.
std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A bridge whose plots carry a fixed time stamp.
class FixedClockBridge : public MLAccess {
public:
    // The default instant gives the stamp "[5-Mar-24 @ 3:07:09pm]". m_now is set only after the
    // MLAccess constructor has finished, so the fixed time applies to plots made later, not to
    // anything done while the base is being built.
    FixedClockBridge(const char* label, MatlabServerConnector& connector,
                     std::tm now = CalendarTime(2024, 3, 5, 15, 7, 9))
        : MLAccess(label, connector), m_now(now) {}

protected:
    std::tm MLGetCurrentTime() const override { return m_now; }

private:
    std::tm m_now;
};

using VecTest::Ramp;

// The commands of the time stamp and label steps of a plot in figure n.
Strings StampCommands(int n, const std::string& stamp, const std::string& label) {
    // Gives the eleven commands in sending order. Both texts go in unchanged, so a caller passes
    // the label already escaped. For n = 5 the helper axes are ax5 and fax5. In a plot that
    // selects a figure, these commands fill positions 2 to 12: the stamp title is command 6 and
    // the label title is command 10.
    const std::string k = std::to_string(n);
    return {"oldunits = get( gcf, 'Units' ); oldaxes = (gca);",
            "set(get(ax" + k + ",'Title'),'Visible','off')",
            "ax" + k + "=axes('Units','Normal','Position',[ 0.99 -0.02 .01 .01] ,'Visible','off');",
            "set(get(ax" + k + ",'Title'),'Visible','on')",
            "title('" + stamp + "','HorizontalAlignment','right','Color','blue');",
            "set(get(fax" + k + ",'Title'),'Visible','off')",
            "fax" + k + "=axes('Units','Normal','Position',[ 0 -0.02 .01 .01] ,'Visible','off');",
            "set(get(fax" + k + ",'Title'),'Visible','on')",
            "title('" + label + "','HorizontalAlignment','left','Color','blue');",
            "set( gcf, 'Units', oldunits ); axes(oldaxes);",
            "clear oldunits; clear oldaxes; clear ax" + k + "; clear fax" + k + ";"};
}

// Each test gets a new connector, and with it an empty recorder. The bridge under test is built
// from the connector, while the test looks at the same server object through the reference:
// commands holds the executed texts, calls the calls made to it, and variables its workspace.
// connector must be declared before server, because the reference is bound to what it holds.
class MatlabBridge : public ::testing::Test {
protected:
    RecordingConnector connector;
    RecordingMatlabServer& server = *connector.server;
};

TEST(MatlabBridgeStart, ThisPlatformReportsTheServerMissing) {
    try {
        // The one-argument constructor uses the platform's default connector. Without a server it
        // has to throw, since the bridge has no unusable state; the engine below reports the same
        // condition through its result code instead.
        MLAccess bridge("label");
        FAIL() << "a bridge without a server was built";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 3);
        EXPECT_STREQ(e.GetMessage(), "MATLAB access error");
    }
    CMatlabEngine engine(MatlabServerConnector::Default());
    EXPECT_FALSE(engine.IsUsable());
    EXPECT_EQ(engine.GetResult(), MatlabServerConnector::kClassNotRegistered);
    MatlabServer::Array re;
    // The sizes start at -1 so that the zeros checked below prove GetMatrix writes its outputs
    // even when it refuses the call.
    int rows = -1;
    int columns = -1;
    EXPECT_EQ(engine.Execute("x=1;"), CMatlabEngine::kNotUsable);
    EXPECT_EQ(engine.GetMatrix("x", rows, columns, re, nullptr), CMatlabEngine::kNotUsable);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    bool visible = false;
    EXPECT_EQ(engine.GetVisible(visible), CMatlabEngine::kNotUsable);
}

// The order is part of the check: the next test counts how far resolution got, and GetCharArray is
// the sixth name.
TEST_F(MatlabBridge, StartUpResolvesTheNineMembersInOrder) {
    MLAccess bridge(nullptr, connector);
    EXPECT_EQ(connector.programIds, Strings{"Matlab.Application"});
    EXPECT_EQ(server.resolved, (Strings{"GetFullMatrix", "PutFullMatrix", "Execute", "MinimizeCommandWindow",
                                        "MaximizeCommandWindow", "GetCharArray", "PutCharArray", "Visible", "Quit"}));
    EXPECT_TRUE(server.calls.empty()) << "start-up sends nothing";
}

TEST_F(MatlabBridge, AServerWithoutAMemberOrAFailedConnectionIsNotUsed) {
    server.missingMember = "GetCharArray";
    EXPECT_THROW(MLAccess(nullptr, connector), DSPLException);
    // The count includes the name that failed: five members resolve, then GetCharArray is asked
    // for and refused. This must be checked before the engine below is built, because that
    // resolves names on the same server again.
    EXPECT_EQ(server.resolved.size(), 6u) << "resolution stops at the first failure";
    CMatlabEngine engine(connector);
    EXPECT_EQ(engine.GetResult(), RecordingMatlabServer::kUnknownName);

    RecordingConnector refusing;
    refusing.failure = 42;
    try {
        MLAccess bridge(nullptr, refusing);
        FAIL() << "built without a server";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 3);
    }
}

TEST_F(MatlabBridge, CommandsSendTheirExactTexts) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each one gets
        // its bridge as an argument.
        void (*act)(MLAccess&);
        Strings commands;
    };
    const Case cases[] = {
        {"figure", [](MLAccess& b) { b.Figure(3); }, {"figure(3);"}},
        {"figure 0 selects none", [](MLAccess& b) { b.Figure(0); }, {}},
        {"figure and command", [](MLAccess& b) { b.FigureSay(2, "grid on"); }, {"figure(2);", "grid on"}},
        {"clf", [](MLAccess& b) { b.FigureClf(0); }, {"clf"}},
        {"clf in figure 7", [](MLAccess& b) { b.FigureClf(7); }, {"figure(7);", "clf"}},
        {"axis", [](MLAccess& b) { b.FigureAxis(4, 0.0, 1.0, -2.0, 2.0); },
         {"figure(4);", "axis(ax___Vals);clear ax___Vals"}},
        {"clear", [](MLAccess& b) { b.ClearVar("abc"); }, {"clear abc"}},
        {"clear of no name", [](MLAccess& b) { b.ClearVar(nullptr); }, {"clear "}},
        {"say", [](MLAccess& b) { b.Say("x=%d:%d; y='%s';", 1, 5, "a"); }, {"x=1:5; y='a';"}},
    };
    for (const Case& c : cases) {
        // A new connector for each case keeps the recorded commands apart. The bridge is destroyed
        // before the comparison, so a command sent on destruction would also show up as a
        // difference.
        RecordingConnector fresh;
        {
            MLAccess bridge(nullptr, fresh);
            c.act(bridge);
        }
        EXPECT_EQ(fresh.server->commands, c.commands) << c.what;
    }
}

TEST_F(MatlabBridge, RealAndImaginaryPartsShareOneFigure) {
    MLAccess bridge(nullptr, connector);
    VecCplx32 v(2);
    v[1] = {1.0f, -1.0f};
    bridge.PlotRealImag(v, 1, "t", "x", "y", "r", "b");
    // 18 commands per plot in a selected figure, with "hold" around the second.
    const Strings& got = server.commands;
    // The 38 commands are the first plot at 0 to 17, "hold on" at 18, the second plot at 19 to 36
    // and "hold off" at 37. The plot command is number 13 within each block, hence 13 and 19 + 13.
    ASSERT_EQ(got.size(), 2 * 18 + 2u);
    EXPECT_EQ(got[13], "plot((0:length(f1)-1),f1,'r'); grid on; zoom on;");
    EXPECT_EQ(got[18], "hold on");
    EXPECT_EQ(got[19 + 13], "plot((0:length(f1)-1),f1,'b'); grid on; zoom on;");
    EXPECT_EQ(got.back(), "hold off");
}

TEST_F(MatlabBridge, AxisLimitsTravelAsAFourElementRow) {
    MLAccess bridge(nullptr, connector);
    const double limits[4] = {-1.0, 1.0, -60.0, 0.0};
    bridge.FigureAxis(2, limits);
    // The limits travel as numbers in a temporary variable, so they are never formatted into a
    // command text, and the matrix has to arrive before the axis command that reads it.
    EXPECT_EQ(server.calls.front(), "PutFullMatrix ax___Vals base 1x4");
    // The variable can still be read here because the recorder keeps it after the combined
    // axis-and-clear command.
    EXPECT_EQ(server.variables.at("ax___Vals").re, (std::vector<double>{-1.0, 1.0, -60.0, 0.0}));
    EXPECT_EQ(server.commands, (Strings{"figure(2);", "axis(ax___Vals);clear ax___Vals"}));
}

TEST_F(MatlabBridge, APlotRunsItsStepsWithTheLabelEscaped) {
    {
        FixedClockBridge bridge("my_lab\\el", connector);
        bridge.Plot(Ramp(100), 5);
    }
    Strings expected = {"figure(5);", "set(gcf,'DoubleBuffer','on');"};
    // The label my_lab\el is expected as my\_lab\\el: MATLAB's text interpreter would otherwise
    // read the underscore as a subscript and the backslash as the start of a command.
    for (const std::string& s : StampCommands(5, "[5-Mar-24 @ 3:07:09pm]", "my\\_lab\\\\el")) expected.push_back(s);
    for (const char* s : {"plot((0:length(f5)-1),f5,'-'); grid on; zoom on;",
                          "title('Figure 5: n=100','FontSize',13,'Color','red');",
                          "xlabel('x-axis','FontSize',12,'FontWeight','bold');",
                          "ylabel('y-axis','FontSize',12,'FontWeight','bold');", "clear f5"})
        expected.push_back(s);
    EXPECT_EQ(server.commands, expected);
    // The data is sent before the figure is selected, and the last command clears it again, so a
    // plot leaves no f5 in the workspace.
    EXPECT_EQ(server.calls.front(), "PutFullMatrix f5 base 1x100");
    EXPECT_EQ(server.variables.count("f5"), 0u);
}

TEST_F(MatlabBridge, TheTimeStampDropsLeadingZerosOfDayAndHour) {
    struct Case {
        std::tm at;
        const char* stamp;
    };
    // The cases sit on the edges of the twelve-hour clock: hour 0 prints as 12am, hour 12 as 12pm
    // and hour 23 as 11pm. Minutes and seconds keep their leading zeros, and so does the year, as
    // in 09.
    const Case cases[] = {
        {CalendarTime(2009, 1, 1, 0, 5, 0), "[1-Jan-09 @ 12:05:00am]"},
        {CalendarTime(2024, 7, 14, 12, 0, 0), "[14-Jul-24 @ 12:00:00pm]"},
        {CalendarTime(2024, 12, 31, 23, 59, 59), "[31-Dec-24 @ 11:59:59pm]"},
        {CalendarTime(2030, 9, 9, 9, 9, 9), "[9-Sep-30 @ 9:09:09am]"},
    };
    for (const Case& c : cases) {
        RecordingConnector fresh;
        FixedClockBridge bridge(nullptr, fresh, c.at);
        bridge.Plot(Ramp(3), 0);
        // Figure 0 sends no figure command, so everything moves up by one and the stamp title is
        // command 5 instead of 6.
        EXPECT_EQ(fresh.server->commands[5], std::string("title('") + c.stamp +
                                                 "','HorizontalAlignment','right','Color','blue');");
    }
}

TEST_F(MatlabBridge, EachKindOfPlotHasItsPlotCommand) {
    MLAccess bridge(nullptr, connector);
    VecCplx32 c32(4);
    VecCplx64 c64(4);
    VecReal64 x = VecReal64(4);
    VecReal64 y = VecReal64(4);
    VecInt32 i32(4);
    // Returns the first command that begins with "plot(", or an empty string if there is none.
    // rfind with position 0 can match only at the start, so it works as a prefix test. The loop
    // below clears the commands before each case, otherwise the first case's plot would be found
    // every time.
    const auto plotOf = [&] {
        for (const std::string& c : server.commands)
            if (c.rfind("plot(", 0) == 0) return c;
        return std::string();
    };
    struct Case {
        std::function<void()> act;
        const char* plot;
    };
    // The two complex forms differ by a blank after the comma, and the comparison is exact.
    // Complex data is drawn as imaginary against real part, a pair as row 2 against row 1, and a
    // single row against its index starting at 0.
    const Case cases[] = {
        {[&] { bridge.Plot(c32, 2, nullptr, nullptr, nullptr, "r."); },
         "plot(real(f2),imag(f2),'r.'); grid on; zoom on;"},
        {[&] { bridge.Plot(c64, 2); }, "plot(real(f2), imag(f2),'-'); grid on; zoom on;"},
        {[&] { bridge.Plot(x, y, 3); }, "plot(f3(1,:),f3(2,:),'-'); grid on; zoom on;"},
        {[&] { bridge.Plot(i32, 4); }, "plot((0:length(f4)-1),f4,'-'); grid on; zoom on;"},
        {[&] { bridge.PlotImag(c32, 6); }, "plot((0:length(f6)-1),f6,'-'); grid on; zoom on;"},
    };
    for (const Case& c : cases) {
        server.commands.clear();
        c.act();
        EXPECT_EQ(plotOf(), c.plot);
    }
}

TEST_F(MatlabBridge, APairTravelsAsOneTwoRowMatrix) {
    MLAccess bridge(nullptr, connector);
    const float xs[3] = {1.0f, 2.0f, 3.0f};
    const float ys[3] = {10.0f, 20.0f, 30.0f};
    bridge.Plot(xs, ys, 3, 1, "pair");
    // The two rows are sent separately and joined on the server, so f1 grows from 1x3 to 2x3
    // before the figure is selected. x99temp is removed in the same command.
    EXPECT_EQ(server.calls[0], "PutFullMatrix f1 base 1x3");
    EXPECT_EQ(server.calls[1], "PutFullMatrix x99temp base 1x3");
    EXPECT_EQ(server.commands[0], "f1=[f1;x99temp]; clear x99temp;");
    EXPECT_EQ(server.commands[1], "figure(1);");
    EXPECT_NE(std::find(server.commands.begin(), server.commands.end(),
                        "title('pair','FontSize',13,'Color','red');"),
              server.commands.end());
}

TEST_F(MatlabBridge, APairOfUnequalLengthsSendsNothing) {
    MLAccess bridge(nullptr, connector);
    // The lengths are compared before anything is sent, so no half-transferred pair is left in the
    // workspace. The real and the integer overloads are both checked.
    bridge.Plot(Ramp(10), Ramp(11), 1);
    VecInt32 a(10);
    VecInt32 b(11);
    bridge.Plot(a, b, 2);
    EXPECT_TRUE(server.calls.empty());
}

TEST_F(MatlabBridge, CallerTextsCannotLeaveTheirQuotes) {
    {
        MLAccess bridge("it's_\nx", connector);
        // Each text tries to end its string early. A doubled quote stays inside a MATLAB string,
        // so a');system('rm -rf ~');% becomes part of the title instead of a second statement.
        // Line breaks turn into blanks because they would end the command.
        bridge.Plot(Ramp(2), 1, "a');system('rm -rf ~');%", "x'\r", "y\\_", "r');delete('*");
    }
    const Strings& c = server.commands;
    EXPECT_EQ(c[10], "title('it''s\\_ x','HorizontalAlignment','left','Color','blue');");
    EXPECT_EQ(c[13], "plot((0:length(f1)-1),f1,'r'');delete(''*'); grid on; zoom on;");
    EXPECT_EQ(c[14], "title('a'');system(''rm -rf ~'');%','FontSize',13,'Color','red');");
    EXPECT_EQ(c[15], "xlabel('x'' ','FontSize',12,'FontWeight','bold');");
    EXPECT_EQ(c[16], "ylabel('y\\_','FontSize',12,'FontWeight','bold');") << "only the label is escaped for the interpreter";
    for (const std::string& command : c) EXPECT_EQ(command.find('\n'), std::string::npos);
}

TEST_F(MatlabBridge, LongLabelsAndTitlesAreCutBetweenWholeEscapes) {
    const std::string underscores(60, '_');
    const std::string title = std::string(98, 'a') + "'bbb";
    {
        MLAccess bridge(underscores.c_str(), connector);
        bridge.Plot(Ramp(2), 1, title.c_str());
    }
    std::string escapedLabel;
    // Fifty escaped underscores fill 100 characters, so the last ten of the 60 are dropped. The
    // title reaches the same 100 with 98 letters and one doubled quote, and loses its bbb. A cut
    // inside a pair would leave a lone quote or backslash that swallows or ends the string.
    for (int i = 0; i < 50; ++i) escapedLabel += "\\_";
    EXPECT_EQ(server.commands[10], "title('" + escapedLabel + "','HorizontalAlignment','left','Color','blue');");
    EXPECT_EQ(server.commands[14], "title('" + std::string(98, 'a') + "''','FontSize',13,'Color','red');");
}

TEST_F(MatlabBridge, ACommandTooLongForTheBufferIsNotSentAtAll) {
    MLAccess bridge(nullptr, connector);
    const std::string fits(MLAccess::kCommandChars, 'a');
    const std::string over(MLAccess::kCommandChars + 1, 'a');
    // A text of exactly kCommandChars characters still goes out. With one more the whole command
    // is dropped, because a shortened command could still run and do something else.
    bridge.Say("%s", fits.c_str());
    bridge.Say("%s", over.c_str());
    EXPECT_EQ(server.commands, Strings{fits});
}

TEST_F(MatlabBridge, NamesThatAreNotIdentifiersAreRefused) {
    MLAccess bridge(nullptr, connector);
    VecReal32 v = Ramp(3);
    VecReal64 got;
    char text[8];
    // One character above the limit of 63, which the last check of this test shows to be accepted.
    const std::string tooLong(64, 'a');
    for (const char* bad : {"a;system('x')", "1abc", "x y", "_x", "", "abc=1", tooLong.c_str()}) {
        // The name becomes part of command texts such as the size query and clear, so it is
        // checked before the server is called at all. The return value 0 is the only sign of a
        // refusal.
        EXPECT_EQ(bridge.Send(bad, 1.0), 0) << bad;
        EXPECT_EQ(bridge.Send(bad, v), 0) << bad;
        EXPECT_EQ(bridge.Send(bad, "text"), 0) << bad;
        EXPECT_EQ(bridge.Get(bad, got), 0) << bad;
        EXPECT_EQ(bridge.Get(bad, text, sizeof text), 0) << bad;
        if (*bad) bridge.ClearVar(bad);
    }
    EXPECT_TRUE(server.calls.empty());
    EXPECT_EQ(bridge.Send(std::string(63, 'a').c_str(), 1.0), 1) << "63 characters is the longest name";
}

TEST_F(MatlabBridge, SendPutsOneRowAndReturnsTheElementCount) {
    MLAccess bridge(nullptr, connector);
    // An empty vector still creates its variable, as a 1x0 matrix, although the returned count is
    // 0. A return of 0 therefore does not prove that nothing was sent.
    EXPECT_EQ(bridge.Send("e", VecReal32()), 0);
    EXPECT_EQ(server.variables.at("e").dims, (std::vector<int>{1, 0}));
    EXPECT_EQ(bridge.Send("s", 2.5f), 1);
    EXPECT_EQ(server.variables.at("s").re, std::vector<double>{2.5});
    EXPECT_EQ(bridge.Send("z", Cplx64{1.0, -2.0}), 1);
    EXPECT_EQ(server.variables.at("z").im, std::vector<double>{-2.0});
    VecCplx32 c(2);
    c[0] = {1.0f, 2.0f};
    c[1] = {3.0f, 4.0f};
    EXPECT_EQ(bridge.Send("c", c), 2);
    // Complex elements are split into two separate arrays of doubles, real parts and imaginary
    // parts, each in element order.
    EXPECT_EQ(server.variables.at("c").re, (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(server.variables.at("c").im, (std::vector<double>{2.0, 4.0}));
    const int ints[3] = {-1, 0, 7};
    EXPECT_EQ(bridge.Send("i", ints, 3), 3);
    EXPECT_EQ(server.variables.at("i").re, (std::vector<double>{-1.0, 0.0, 7.0}));
    // A null pointer counts as no elements whatever length is passed, so the 3 is never used to
    // read from it.
    EXPECT_EQ(bridge.Send("n", static_cast<const float*>(nullptr), 3), 0);
    EXPECT_EQ(bridge.Send("t", "hello"), 5);
    EXPECT_EQ(server.calls.back(), "PutCharArray t base hello");
}

TEST_F(MatlabBridge, AServerThatFailsEveryCallStaysSilent) {
    MLAccess bridge(nullptr, connector);
    server.failure = 7;
    // Send returns the number of elements it was given, even when the server rejects the call, so
    // its result cannot be used as proof of delivery. Get does show the failure: it returns 0 and
    // empties or zeroes the output.
    EXPECT_EQ(bridge.Send("v", Ramp(4)), 4);
    EXPECT_EQ(bridge.Send("t", "abc"), 3);
    VecReal32 v = Ramp(3);
    EXPECT_EQ(bridge.Get("v", v), 0);
    EXPECT_EQ(v.GetSize(), 0);
    double d = 9.0;
    EXPECT_EQ(bridge.Get("v", d), 0);
    EXPECT_EQ(d, 0.0);
    char text[4] = "xyz";
    EXPECT_EQ(bridge.Get("t", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    bridge.Plot(Ramp(3), 1);
    bridge.ShowConsole();
    // ShowConsole asks for the current state first. When that read fails the state is unknown, and
    // SetVisible is not sent.
    EXPECT_EQ(server.calls.back(), "GetVisible") << "a failed read writes nothing";
}

TEST_F(MatlabBridge, GetReadsEveryElementInStorageOrderThroughTheSizeQuery) {
    MLAccess bridge(nullptr, connector);
    RecordingMatlabServer::Variable m;
    m.dims = {3, 4};
    for (int i = 0; i < 12; ++i) m.re.push_back(i * 0.5);
    server.variables["m"] = m;
    VecReal64 v;
    EXPECT_EQ(bridge.Get("m", v), 12);
    ASSERT_EQ(v.GetSize(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], i * 0.5);
    // The size goes into a helper variable named after the one being read. Reading mSize gives 3
    // and 4, which set the shape of the second read, and the helper is then cleared so that the
    // workspace is left as it was.
    EXPECT_EQ(server.commands, (Strings{"mSize=size(m);", "clear mSize"}));
    EXPECT_EQ(server.calls[1], "GetFullMatrix mSize base 1x2");
    EXPECT_EQ(server.calls[2], "GetFullMatrix m base 3x4");
    EXPECT_EQ(server.variables.count("mSize"), 0u);

    VecReal32 re;
    VecReal32 im;
    EXPECT_EQ(bridge.Get("m", re, im), 12);
    EXPECT_EQ(im.GetSize(), 12);
    EXPECT_EQ(im[11], 0.0f) << "real data reads with zero imaginary parts";
    // The scalar form takes the first element, which is 0 here; starting from -1 shows that it was
    // really written.
    float first = -1.0f;
    EXPECT_EQ(bridge.Get("m", first), 1);
    EXPECT_EQ(first, 0.0f);
}

TEST_F(MatlabBridge, GetOfComplexAndIntegerVariables) {
    MLAccess bridge(nullptr, connector);
    server.variables["z"] = {{1, 2}, {1.0, 3.0}, {-2.0, -4.0}, {}};
    // Conversion to int drops the fraction towards zero, so 1.9 gives 1 and -2.7 gives -2. Values
    // outside the int range are clamped to its ends, since casting 3e10 directly would be
    // undefined behaviour.
    server.variables["k"] = {{1, 4}, {1.9, -2.7, 3e10, -3e10}, {}, {}};
    VecCplx32 z;
    EXPECT_EQ(bridge.Get("z", z), 2);
    EXPECT_EQ(z[1].re, 3.0f);
    EXPECT_EQ(z[1].im, -4.0f);
    Cplx64 first{0.0, 0.0};
    EXPECT_EQ(bridge.Get("z", first), 1);
    EXPECT_EQ(first.im, -2.0);
    VecInt32 k;
    EXPECT_EQ(bridge.Get("k", k), 4);
    EXPECT_EQ(k[0], 1);
    EXPECT_EQ(k[1], -2);
    EXPECT_EQ(k[2], INT_MAX);
    EXPECT_EQ(k[3], INT_MIN);
    int i = 0;
    EXPECT_EQ(bridge.Get("k", i), 1);
    EXPECT_EQ(i, 1);
}

TEST_F(MatlabBridge, VariablesThatCannotBeReadGiveNoData) {
    MLAccess bridge(nullptr, connector);
    server.variables["empty"] = {{0, 5}, {}, {}, {}};
    // size() of a three-dimensional array returns three numbers, which do not describe a matrix of
    // rows and columns, so the variable is treated as unreadable.
    server.variables["cube"] = {{2, 2, 2}, std::vector<double>(8, 1.0), {}, {}};
    // These three hold a readable single value; only the size answers set below are bad. NaN and
    // -1 are no counts, and 1e6 x 1e6 is 1e12 elements, more than an int can hold.
    for (const char* name : {"nan", "negative", "huge"}) server.variables[name] = {{1, 1}, {1.0}, {}, {}};
    server.sizeAnswer["nan"] = {NAN, 1.0};
    server.sizeAnswer["negative"] = {-1.0, 1.0};
    server.sizeAnswer["huge"] = {1e6, 1e6};
    for (const char* name : {"absent", "empty", "cube", "nan", "negative", "huge"}) {
        // The vector starts with three elements and the scalar below with 1.0, so the checks show
        // that old contents are removed rather than left to pass as data.
        VecCplx64 v(3);
        EXPECT_EQ(bridge.Get(name, v), 0) << name;
        EXPECT_EQ(v.GetSize(), 0) << name;
        double d = 1.0;
        EXPECT_EQ(bridge.Get(name, d), 0) << name;
        EXPECT_EQ(d, 0.0) << name;
    }
}

// A size answer of 65,536 x 32,767 values (17 GB of doubles) for a variable of
// one value: the bridge reads the values the server hands over and allocates
// nothing from the size answer alone.  Run in a child process whose address
// space is capped 2 GB above what it uses, so that an allocation from the size
// answer fails there instead of taking the machine's memory.
TEST(MatlabBridgeDeathTest, ASizeAnswerOfBillionsOfValuesAllocatesNothingAhead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not run under an address-space cap";
#else
    const auto readAndExit = [] {
        long pages = 0;
        // The first number in statm is the total size of the process in pages; multiplied by the
        // page size it gives the address space already in use, to which the 2 GB are added.
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{2} << 30);
        const rlimit limit{cap, cap};
        // Exit code 2 marks a failed setup and 1 a wrong result, so neither can pass for the
        // expected 0. _Exit ends the child at once, without running destructors or exit handlers.
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        RecordingConnector connector;
        RecordingMatlabServer& server = *connector.server;
        server.variables["big"] = {{1, 1}, {4.5}, {}, {}};
        // The product is 2,147,418,112, just under INT_MAX (2,147,483,647). The count therefore
        // fits an int, and this answer is not turned away as the 1e6 x 1e6 one is.
        server.sizeAnswer["big"] = {65536.0, 32767.0};
        MLAccess bridge(nullptr, connector);
        VecReal64 v;
        const int n = bridge.Get("big", v);
        std::_Exit(n == 1 && v.GetSize() == 1 && v[0] == 4.5 ? 0 : 1);
    };
    // The statement runs in a child process, so the lowered limit ends with it and does not affect
    // the tests that follow.
    EXPECT_EXIT(readAndExit(), ::testing::ExitedWithCode(0), "");
#endif
}

// The server cannot hold its answer: the bridge's allocation error, from every getter.
TEST_F(MatlabBridge, AnAnswerThatMemoryCannotHoldIsTheAllocationError) {
    MLAccess bridge(nullptr, connector);
    server.variables["m"] = {{1, 2}, {1.0, 2.0}, {}, {}};
    server.outOfMemory = true;
    // One getter for each kind of output: real vector, complex vector, scalar and split parts.
    // Each has to turn the failure into the bridge's own exception.
    const std::vector<std::pair<const char*, std::function<void()>>> getters = {
        {"VecReal64", [&] { VecReal64 v; bridge.Get("m", v); }},
        {"VecCplx32", [&] { VecCplx32 v; bridge.Get("m", v); }},
        {"double", [&] { double d = 0.0; bridge.Get("m", d); }},
        {"two VecReal32", [&] { VecReal32 re, im; bridge.Get("m", re, im); }},
    };
    for (const auto& [name, get] : getters) {
        try {
            get();
            ADD_FAILURE() << name << ": no error";
        } catch (const DSPLException& e) {
            EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_MEMORY_ALLOCATION) << name;
        } catch (...) {
            ADD_FAILURE() << name << ": another exception than the bridge's";
        }
    }
    server.outOfMemory = false;
    VecReal64 v;
    EXPECT_EQ(bridge.Get("m", v), 2) << "the bridge still works";
}

TEST_F(MatlabBridge, TextsComeBackCutToTheCallersBuffer) {
    MLAccess bridge(nullptr, connector);
    bridge.Send("t", "a longer text");
    char small[6];
    // The result is the full length of the text, not the number of characters copied: five of the
    // 13 fit in front of the terminating zero. A caller can therefore ask with a null buffer and
    // size 0 first, then provide 14 characters.
    EXPECT_EQ(bridge.Get("t", small, sizeof small), 13);
    EXPECT_STREQ(small, "a lon");
    EXPECT_EQ(bridge.Get("t", nullptr, 0), 13);
    char absent[4] = "xyz";
    EXPECT_EQ(bridge.Get("u", absent, sizeof absent), 0);
    EXPECT_STREQ(absent, "");
}

TEST_F(MatlabBridge, TheConsoleIsWrittenOnlyWhenItDiffers) {
    MLAccess bridge(nullptr, connector);
    bridge.ShowConsole();
    bridge.ShowConsole();
    bridge.HideConsole();
    // The state is read from the server on every call and not remembered. The first call finds it
    // hidden and sets it, the second finds it visible and writes nothing, and the third finds it
    // visible and hides it.
    EXPECT_EQ(server.calls, (Strings{"GetVisible", "SetVisible true", "GetVisible", "GetVisible", "SetVisible false"}));
}

TEST_F(MatlabBridge, TheBridgeReleasesItsServerWithoutAskingItToQuit) {
    {
        MLAccess bridge(nullptr, connector);
        // The bridge shares ownership of the server while it lives. Afterwards only the
        // connector's share is left, which also keeps the server reference valid for the checks
        // below.
        EXPECT_GT(connector.server.use_count(), 1);
    }
    EXPECT_EQ(connector.server.use_count(), 1);
    EXPECT_TRUE(server.commands.empty());
    static_assert(!std::is_copy_constructible_v<MLAccess>, "a bridge owns its engine");
}

TEST(MatlabBridgeQuoting, QuotedTextDoublesQuotesAndBlanksControlCharacters) {
    EXPECT_EQ(MLAccess::QuotedText("/data/it's\n');delete('x"), "/data/it''s '');delete(''x");
    // The bytes of a UTF-8 letter are above 127 and negative where char is signed, so a plain
    // "less than blank" test would wipe them out. Here only the tab becomes a blank.
    EXPECT_EQ(MLAccess::QuotedText("Ünïcode\tpath"), "Ünïcode path");
    EXPECT_EQ(MLAccess::QuotedText(nullptr), "");
}

}  // namespace
}  // namespace DSPL
