/*
 * Drives a MATLAB session by turning C++ calls into command text and matrix transfers through one
 * CMatlabEngine. Outgoing numbers are widened into the shared double buffers m_real and m_imag
 * before the engine takes them, and incoming ones are read into the same buffers and then copied
 * to the caller's type. A plot sends its data under a temporary name such as "f3", runs a fixed
 * series of commands on it and clears the name again. Since the buffers, the plot name and the
 * time stamp are members that each call overwrites, calls on one object must not overlap.
 */
#include "sigcore/utils/MatlabAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecUtils.h"

namespace DSPL {

namespace {

// Scratch names in the MATLAB workspace. A variable of the user with one of these names is
// overwritten and then cleared by SendPair or FigureAxis, so neither name should be used for data
// that must last.
constexpr const char* kPairTemp = "x99temp";
constexpr const char* kAxisVariable = "ax___Vals";

// The length of the UTF-8 unit (one character) starting at s[i].
std::size_t UnitLength(const std::string& s, std::size_t i) {
    std::size_t n = 1;
    // A lead byte of 0xC0 or more takes the continuation bytes (10xxxxxx) that follow it: C3 A9
    // gives 2. ASCII and a stray continuation byte count as 1, so the result is at least 1 and a
    // loop stepping by it ends even on malformed text.
    if (static_cast<unsigned char>(s[i]) >= 0xC0)
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// One character of a quoted MATLAB text: "'" doubled, control characters as
// spaces; with tex, "\" doubled and "_" escaped for the text interpreter.
std::string EscapedUnit(const std::string& unit, bool tex) {
    // The first byte decides for the whole unit: bytes of multi-byte characters are 0x80 or higher
    // and match none of the tests, so such characters pass unchanged. The unit must not be empty.
    const char c = unit[0];
    if (c == '\'') return "''";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return " ";
    if (tex && c == '\\') return "\\\\";
    if (tex && c == '_') return "\\_";
    return unit;
}

// text made safe for a quoted MATLAB text, character by character while the
// limit allows: on the text's own length (limitOutput false) or on the
// escaped length.  Never cuts an escape or a character in two.
std::string Escape(const char* text, bool tex, std::size_t limit, bool limitOutput) {
    // A null text gives an empty result. With limit 3 on the output, "a'b" becomes "a''", because
    // the doubled quote already fills the three characters; with limit 3 on the input the same
    // text becomes "a''b".
    std::string out;
    if (!text) return out;
    const std::string s(text);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = UnitLength(s, i);
        const std::string e = EscapedUnit(s.substr(i, n), tex);
        // The test comes before the append, so a unit goes in whole or not at all. The first unit
        // that does not fit ends the text, even if a shorter one after it would still fit.
        if ((limitOutput ? out.size() + e.size() : i + n) > limit) break;
        out += e;
        i += n;
    }
    return out;
}

std::string Quoted(const char* text) { return Escape(text, false, std::string::npos, false); }

// A MATLAB identifier the server would accept as a variable name.
bool IsName(const char* name) {
    // An empty name fails here as well, since its first character is the terminator. The cast is
    // needed because isalpha is undefined for negative char values. Names go unquoted into
    // commands, so this check also keeps spaces, semicolons and wildcards out of them.
    if (!name || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    std::size_t n = 0;
    for (; name[n]; ++n)
        if (!std::isalnum(static_cast<unsigned char>(name[n])) && name[n] != '_') return false;
    return n <= static_cast<std::size_t>(MLAccess::kNameChars);
}

// pattern with its "%s" and "%d" fields replaced by values, in order.
std::string Fill(const char* pattern, std::initializer_list<std::string> values) {
    std::string out;
    auto value = values.begin();
    for (const char* p = pattern; *p; ++p) {
        // A field without a value left is copied as it stands. Inserted values are not scanned
        // again, so a title containing "%s" stays literal and does not use up the next value. Both
        // field kinds take ready-made strings; numbers are converted by Number beforehand.
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && value != values.end()) {
            out += *value++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string Number(int n) { return std::to_string(n); }

// Values crossing the bridge (the server's answers, the transfer buffers) can
// be more than memory holds: that failure leaves as the bridge's own error.
template <class F>
auto AllocationChecked(F&& f) -> decltype(f()) {
    // Only std::bad_alloc is translated; other exceptions pass through unchanged. The return type
    // follows the callable, so the same wrapper serves engine calls with a result and plain buffer
    // resizes.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
}

}  // namespace

MLAccess::MLAccess(const char* label) : MLAccess(label, MatlabServerConnector::Default()) {}

// The label is escaped once, here, for a quoted text and for MATLAB's text interpreter: "run_1" is
// kept as "run\_1". The limit counts escaped characters, so the stored text does not exceed
// kLabelChars bytes. PlotTimeDate inserts it as is; quoting it again would double its quotes a
// second time.
MLAccess::MLAccess(const char* label, MatlabServerConnector& connector)
    : m_label(Escape(label, true, kLabelChars, true)) {
    try {
        m_engine = std::make_unique<CMatlabEngine>(connector);
    } catch (const std::bad_alloc&) {
        DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    }
    // An object that finishes construction has a usable engine, which is why the other methods use
    // m_engine without a null check.
    if (!m_engine->IsUsable()) {
        m_engine.reset();
        DSPL_THROW(DSPL_ERR_MATLAB_ACCESS);
    }
}

MLAccess::~MLAccess() = default;

// Lets callers that build their own commands for Say or FigureSay embed text between single
// quotes. It doubles quotes and blanks control characters but adds no surrounding quotes and
// leaves "\" and "_" alone.
std::string MLAccess::QuotedText(const char* text) { return Quoted(text); }

// Common path of the command methods. The return value of Execute is dropped here; what this adds
// is the translation of a memory failure.
void MLAccess::Run(const std::string& command) {
    AllocationChecked([&] { return m_engine->Execute(command); });
}

void MLAccess::ShowConsole() {
    bool visible = true;
    // The visibility is set only when the query succeeds and reports a hidden console. A failed
    // query leaves the console as it is.
    if (m_engine->GetVisible(visible) == 0 && !visible) m_engine->SetVisible(true);
}

void MLAccess::HideConsole() {
    bool visible = false;
    if (m_engine->GetVisible(visible) == 0 && visible) m_engine->SetVisible(false);
}

void MLAccess::Say(const char* format, ...) {
    if (!format) return;
    char buffer[kCommandChars + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would need, so a larger value than kCommandChars
    // means the buffer holds a cut command. Such a command is dropped whole, because running its
    // first part could do something else than intended. A text of exactly kCommandChars still
    // fits.
    if (n < 0 || n > kCommandChars) return;
    Run(buffer);
}

void MLAccess::Figure(int n) {
    // Zero or a negative number sends nothing, so the methods that call this first then act on
    // whatever figure is current.
    if (n > 0) Run(Fill("figure(%d);", {Number(n)}));
}

void MLAccess::FigureSay(int n, const char* command) {
    Figure(n);
    if (command) Run(command);
}

void MLAccess::FigureClf(int n) {
    Figure(n);
    Run("clf");
}

void MLAccess::FigureAxis(int n, double xMin, double xMax, double yMin, double yMax) {
    // The limits travel as a matrix of doubles instead of printed digits, so no precision is lost
    // to formatting. This replaces what m_real held before.
    m_real.values = {xMin, xMax, yMin, yMax};
    SendBuffers(kAxisVariable, false);
    Figure(n);
    std::string command = "axis(";
    command.append(kAxisVariable).append(");clear ").append(kAxisVariable);
    Run(command);
}

void MLAccess::FigureAxis(int n, const double limits[4]) {
    if (limits) FigureAxis(n, limits[0], limits[1], limits[2], limits[3]);
}

void MLAccess::ClearVar(const char* name) {
    // A null or empty name runs a bare "clear", which removes all variables of the workspace. A
    // name that is not a valid identifier does nothing, so a bad name cannot turn into that wide
    // clear.
    if (!name || !*name) {
        Run("clear ");
        return;
    }
    if (IsName(name)) Run(std::string("clear ") + name);
}

// ---- variables out -------------------------------------------------------------------------
int MLAccess::SendBuffers(const char* name, bool complex) {
    // The count returned is the number of elements in m_real, not an answer from the engine.
    // Callers fill m_real, and m_imag for complex data, beforehand and have already checked the
    // name.
    const int n = static_cast<int>(m_real.values.size());
    AllocationChecked([&] {
        if (complex) m_imag.values.resize(m_real.values.size());
        return m_engine->PutMatrix(name, m_real, complex ? &m_imag : nullptr);
    });
    return n;
}

int MLAccess::Send(const char* name, float value) { return Send(name, &value, 1); }
int MLAccess::Send(const char* name, double value) { return Send(name, &value, 1); }
int MLAccess::Send(const char* name, int value) { return Send(name, &value, 1); }
int MLAccess::Send(const char* name, Cplx32 value) { return Send(name, &value, 1); }
int MLAccess::Send(const char* name, Cplx64 value) { return Send(name, &value, 1); }

// The vector overloads hand pointer and size to the array overloads, so the checks and the
// widening exist once, in SendReal and SendComplex.
int MLAccess::Send(const char* name, const VecReal32& v) { return Send(name, v.GetPtr(), v.GetSize()); }
int MLAccess::Send(const char* name, const VecReal64& v) { return Send(name, v.GetPtr(), v.GetSize()); }
int MLAccess::Send(const char* name, const VecCplx32& v) { return Send(name, v.GetPtr(), v.GetSize()); }
int MLAccess::Send(const char* name, const VecCplx64& v) { return Send(name, v.GetPtr(), v.GetSize()); }
int MLAccess::Send(const char* name, const VecInt32& v) { return Send(name, v.GetPtr(), v.GetSize()); }

namespace {

template <class T>
bool Refused(const char* name, const T* a, int n) {
    // A null pointer is accepted with a count of 0, so an empty vector can be sent. A negative
    // count must be refused before the callers form a + n or convert n to an unsigned size.
    return !IsName(name) || n < 0 || (!a && n > 0);
}

}  // namespace

template <class T>
int MLAccess::SendReal(const char* name, const T* a, int n) {
    if (Refused(name, a, n)) return 0;
    // Each element is converted to double, which holds every float and int32 value exactly.
    AllocationChecked([&] { m_real.values.assign(a, a + n); });
    return SendBuffers(name, false);
}

template <class C>
int MLAccess::SendComplex(const char* name, const C* a, int n) {
    if (Refused(name, a, n)) return 0;
    AllocationChecked([&] {
        // Both buffers are sized before the loop, which writes by index. Interleaved re/im pairs
        // are split because the engine takes the real and imaginary parts as separate matrices.
        m_real.values.resize(static_cast<std::size_t>(n));
        m_imag.values.resize(static_cast<std::size_t>(n));
    });
    for (int k = 0; k < n; ++k) {
        m_real.values[k] = a[k].re;
        m_imag.values[k] = a[k].im;
    }
    return SendBuffers(name, true);
}

int MLAccess::Send(const char* name, const float* a, int n) { return SendReal(name, a, n); }
int MLAccess::Send(const char* name, const double* a, int n) { return SendReal(name, a, n); }
int MLAccess::Send(const char* name, const int* a, int n) { return SendReal(name, a, n); }
int MLAccess::Send(const char* name, const Cplx32* a, int n) { return SendComplex(name, a, n); }
int MLAccess::Send(const char* name, const Cplx64* a, int n) { return SendComplex(name, a, n); }

int MLAccess::Send(const char* name, const char* text) {
    if (!IsName(name) || !text) return 0;
    AllocationChecked([&] { return m_engine->PutText(name, text); });
    // The result is the length in bytes, so a character outside ASCII counts more than once. An
    // empty text also gives 0, the same value as a refused name or a null text.
    return static_cast<int>(std::strlen(text));
}

template <class V>
int MLAccess::SendPair(const char* name, const V& a, const V& b) {
    // Stacking two rows needs equal lengths, so unequal vectors are refused before anything is
    // sent.
    if (!IsName(name) || a.GetSize() != b.GetSize()) return 0;
    Send(name, a);
    Send(kPairTemp, b);
    // For the name "f3" this runs "f3=[f3;x99temp]; clear x99temp;", leaving a in row 1 and b in
    // row 2, the layout kPairPlot reads. The two sends can share m_real because the first is
    // handed over before the second fills it.
    Run(Fill("%s=[%s;%s]; clear %s;", {name, name, kPairTemp, kPairTemp}));
    return a.GetSize();
}

int MLAccess::Send(const char* name, const VecReal32& a, const VecReal32& b) { return SendPair(name, a, b); }
int MLAccess::Send(const char* name, const VecReal64& a, const VecReal64& b) { return SendPair(name, a, b); }

// ---- variables in --------------------------------------------------------------------------
int MLAccess::ReadBuffers(const char* name, bool complex) {
    // Callers must go by the returned count and not by the buffer sizes: after a refused name the
    // buffers still hold the data of an earlier call.
    if (!IsName(name)) return 0;
    int rows = 0;
    int columns = 0;
    return AllocationChecked([&] {
        if (m_engine->GetMatrix(name, rows, columns, m_real, complex ? &m_imag : nullptr) != 0) return 0;
        // A matrix is delivered flat, so a 2 by 3 variable counts as 6 elements and its shape is
        // not passed on.
        const int n = rows * columns;
        // Real data read as complex: zero imaginary parts.
        if (complex && m_imag.values.empty()) m_imag.values.assign(static_cast<std::size_t>(n), 0.0);
        return n;
    });
}

int MLAccess::Get(const char* name, VecReal32& v) {
    const int n = ReadBuffers(name, false);
    v.Import(m_real.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, VecReal64& v) {
    const int n = ReadBuffers(name, false);
    v.Import(m_real.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, VecCplx32& v) {
    const int n = ReadBuffers(name, true);
    v.Import(m_real.values.data(), m_imag.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, VecCplx64& v) {
    const int n = ReadBuffers(name, true);
    v.Import(m_real.values.data(), m_imag.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, VecInt32& v) {
    // Integers are read as doubles first and then narrowed by VecUtils::Convert. The scalar int
    // overload goes through this one too, so both convert alike.
    VecReal64 wide;
    const int n = Get(name, wide);
    VecUtils::Convert(v, wide);
    return n;
}

int MLAccess::Get(const char* name, double& value) {
    const int n = ReadBuffers(name, false);
    // A scalar read takes the first element of whatever the variable holds and ignores the rest. A
    // missing or empty variable sets 0.0, so only the return value, 1 or 0, tells it from a stored
    // zero.
    value = n > 0 ? m_real.values[0] : 0.0;
    return n > 0 ? 1 : 0;
}

int MLAccess::Get(const char* name, float& value) {
    double wide = 0.0;
    const int found = Get(name, wide);
    value = static_cast<float>(wide);
    return found;
}

int MLAccess::Get(const char* name, int& value) {
    VecInt32 v;
    const int n = Get(name, v);
    value = n > 0 ? v[0] : 0;
    return n > 0 ? 1 : 0;
}

int MLAccess::Get(const char* name, Cplx64& value) {
    const int n = ReadBuffers(name, true);
    value = n > 0 ? Cplx64{m_real.values[0], m_imag.values[0]} : Cplx64{0.0, 0.0};
    return n > 0 ? 1 : 0;
}

int MLAccess::Get(const char* name, Cplx32& value) {
    Cplx64 wide{0.0, 0.0};
    const int found = Get(name, wide);
    value = {static_cast<float>(wide.re), static_cast<float>(wide.im)};
    return found;
}

// A real variable is accepted as well: ReadBuffers supplies zeros, so im gets as many elements as
// re.
int MLAccess::Get(const char* name, VecReal32& re, VecReal32& im) {
    const int n = ReadBuffers(name, true);
    re.Import(m_real.values.data(), n);
    im.Import(m_imag.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, VecReal64& re, VecReal64& im) {
    const int n = ReadBuffers(name, true);
    re.Import(m_real.values.data(), n);
    im.Import(m_imag.values.data(), n);
    return n;
}

int MLAccess::Get(const char* name, char* text, int capacity) {
    std::string value;
    // An invalid name is not sent to the engine and gives an empty text. After a failed read the
    // value is cleared, so no partial answer reaches the caller.
    if (IsName(name) && AllocationChecked([&] { return m_engine->GetText(name, value); }) != 0) value.clear();
    if (text && capacity > 0) {
        // One byte is kept for the terminator. "hello" with capacity 4 stores "hel" and returns 5,
        // so a result of capacity or more means the text was cut. A null text with any capacity
        // just asks for the length.
        const std::size_t n = std::min(value.size(), static_cast<std::size_t>(capacity - 1));
        std::memcpy(text, value.data(), n);
        text[n] = '\0';
    }
    return static_cast<int>(value.size());
}

// ---- plots ---------------------------------------------------------------------------------
std::tm MLAccess::MLGetCurrentTime() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local struct instead of the shared one localtime uses, so other
    // threads calling the time functions cannot change the result.
    localtime_r(&now, &local);
    return local;
}

// Figure 3 gives "f3". The name is stored in m_plotName because PlotSent reads it from there, so
// this must run before PlotSent; the returned reference changes with the next call.
const std::string& MLAccess::PlotName(int n) { return m_plotName = Fill("f%d", {Number(n)}); }

void MLAccess::PrePlot(int n) {
    Figure(n);
    Run("set(gcf,'DoubleBuffer','on');");
}

void MLAccess::PlotTimeDate(int n) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = MLGetCurrentTime();
    // Hours on a 12-hour clock: 0 becomes 12 (am), 12 stays 12 (pm) and 13 becomes 1 (pm).
    const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char stamp[kLabelChars + 1];
    // A typical stamp is "[5-Mar-24 @ 1:07:09pm]"; tm_year counts from 1900, so 124 % 100 gives
    // 24. Adding the modulus and reducing again keeps the month index within 0 to 11 and the year
    // non-negative even for negative fields.
    std::snprintf(stamp, sizeof stamp, "[%d-%s-%02d @ %d:%02d:%02d%s]", t.tm_mday, kMonths[((t.tm_mon % 12) + 12) % 12],
                  ((t.tm_year % 100) + 100) % 100, hour, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "am" : "pm");
    m_timeStamp = stamp;

    // The axes command below makes its new axes current. The plot's own axes and the figure units
    // are therefore saved first and restored at the end; otherwise the plot and its labels would
    // land in the tiny stamp axes.
    Run("oldunits = get( gcf, 'Units' ); oldaxes = (gca);");
    Run(Fill("set(get(ax%d,'Title'),'Visible','off')", {Number(n)}));
    // The stamp is the title of a hidden axes one hundredth of the figure in size at the lower
    // right, aligned right so that it grows inwards. The label gets a matching axes at the lower
    // left, aligned left.
    Run(Fill("ax%d=axes('Units','Normal','Position',[ 0.99 -0.02 .01 .01] ,'Visible','off');", {Number(n)}));
    Run(Fill("set(get(ax%d,'Title'),'Visible','on')", {Number(n)}));
    Run(Fill("title('%s','HorizontalAlignment','right','Color','blue');", {Quoted(m_timeStamp.c_str())}));
    Run(Fill("set(get(fax%d,'Title'),'Visible','off')", {Number(n)}));
    Run(Fill("fax%d=axes('Units','Normal','Position',[ 0 -0.02 .01 .01] ,'Visible','off');", {Number(n)}));
    Run(Fill("set(get(fax%d,'Title'),'Visible','on')", {Number(n)}));
    Run(Fill("title('%s','HorizontalAlignment','left','Color','blue');", {m_label}));
    Run("set( gcf, 'Units', oldunits ); axes(oldaxes);");
    Run(Fill("clear oldunits; clear oldaxes; clear ax%d; clear fax%d;", {Number(n), Number(n)}));
}

void MLAccess::PlotTitle(const char* title, int n, int count) {
    const std::string text =
        title ? Escape(title, false, kTitleChars, false) : Fill("Figure %d: n=%d", {Number(n), Number(count)});
    Run(Fill("title('%s','FontSize',13,'Color','red');", {text}));
}

void MLAccess::PlotXlabel(const char* label) {
    Run(Fill("xlabel('%s','FontSize',12,'FontWeight','bold');", {Quoted(label ? label : "x-axis")}));
}

void MLAccess::PlotYlabel(const char* label) {
    Run(Fill("ylabel('%s','FontSize',12,'FontWeight','bold');", {Quoted(label ? label : "y-axis")}));
}

namespace {

// Each pattern takes the variable name twice and then the line style, the order in which PlotSent
// supplies them. Here the x axis counts from 0, so a point's x value is its C++ index and not
// MATLAB's 1-based one.
constexpr const char* kRealPlot = "plot((0:length(%s)-1),%s,'%s'); grid on; zoom on;";
constexpr const char* kCplx32Plot = "plot(real(%s),imag(%s),'%s'); grid on; zoom on;";
constexpr const char* kCplx64Plot = "plot(real(%s), imag(%s),'%s'); grid on; zoom on;";
// Expects the two-row matrix built by SendPair: row 1 is x, row 2 is y.
constexpr const char* kPairPlot = "plot(%s(1,:),%s(2,:),'%s'); grid on; zoom on;";

}  // namespace

void MLAccess::PlotSent(int n, int count, const char* plotPattern, const char* style, const char* title,
                        const char* xLabel, const char* yLabel) {
    // The order matters. The figure is selected first, and the stamp restores the main axes before
    // the plot draws into them. Title and labels follow the plot, because plot resets them when
    // hold is off. The data variable is cleared last, once nothing refers to it.
    PrePlot(n);
    PlotTimeDate(n);
    Run(Fill(plotPattern, {m_plotName, m_plotName, Quoted(style ? style : "-")}));
    PlotTitle(title, n, count);
    PlotXlabel(xLabel);
    PlotYlabel(yLabel);
    Run("clear " + m_plotName);
}

template <class V>
void MLAccess::PlotVector(const V& v, int n, const char* plotPattern, const char* title, const char* xLabel,
                          const char* yLabel, const char* style) {
    Send(PlotName(n).c_str(), v);
    PlotSent(n, v.GetSize(), plotPattern, style, title, xLabel, yLabel);
}

template <class V>
void MLAccess::PlotPair(const V& x, const V& y, int n, const char* title, const char* xLabel, const char* yLabel,
                        const char* style) {
    // Pairs of unequal length return before any command runs, so the figure stays untouched.
    if (x.GetSize() != y.GetSize()) return;
    SendPair(PlotName(n).c_str(), x, y);
    PlotSent(n, x.GetSize(), kPairPlot, style, title, xLabel, yLabel);
}

void MLAccess::Plot(const VecReal32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    PlotVector(v, n, kRealPlot, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecReal64& v, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    PlotVector(v, n, kRealPlot, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecInt32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    PlotVector(v, n, kRealPlot, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecCplx32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    PlotVector(v, n, kCplx32Plot, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecCplx64& v, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    PlotVector(v, n, kCplx64Plot, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecReal32& x, const VecReal32& y, int n, const char* title, const char* xLabel,
                    const char* yLabel, const char* style) {
    PlotPair(x, y, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecReal64& x, const VecReal64& y, int n, const char* title, const char* xLabel,
                    const char* yLabel, const char* style) {
    PlotPair(x, y, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const VecInt32& x, const VecInt32& y, int n, const char* title, const char* xLabel,
                    const char* yLabel, const char* style) {
    // Widened to double because the pair is then sent and drawn by the VecReal64 overload; int32
    // values keep their exact value in a double.
    VecReal64 wideX;
    VecReal64 wideY;
    VecUtils::Convert(wideX, x);
    VecUtils::Convert(wideY, y);
    Plot(wideX, wideY, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const float* a, int count, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    // Unlike Send, a null array is refused here even with a count of 0, and nothing is drawn.
    if (!a || count < 0) return;
    VecReal32 v;
    v.Import(a, count);
    Plot(v, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const double* a, int count, int n, const char* title, const char* xLabel, const char* yLabel,
                    const char* style) {
    if (!a || count < 0) return;
    VecReal64 v;
    v.Import(a, count);
    Plot(v, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const float* x, const float* y, int count, int n, const char* title, const char* xLabel,
                    const char* yLabel, const char* style) {
    if (!x || !y || count < 0) return;
    VecReal32 vx;
    VecReal32 vy;
    vx.Import(x, count);
    vy.Import(y, count);
    Plot(vx, vy, n, title, xLabel, yLabel, style);
}

void MLAccess::Plot(const double* x, const double* y, int count, int n, const char* title, const char* xLabel,
                    const char* yLabel, const char* style) {
    if (!x || !y || count < 0) return;
    VecReal64 vx;
    VecReal64 vy;
    vx.Import(x, count);
    vy.Import(y, count);
    Plot(vx, vy, n, title, xLabel, yLabel, style);
}

void MLAccess::PlotReal(const VecCplx32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                        const char* style) {
    VecReal32 part;
    v.GetReal(part);
    Plot(part, n, title, xLabel, yLabel, style);
}

void MLAccess::PlotImag(const VecCplx32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                        const char* style) {
    VecReal32 part;
    v.GetImag(part);
    Plot(part, n, title, xLabel, yLabel, style);
}

void MLAccess::PlotRealImag(const VecCplx32& v, int n, const char* title, const char* xLabel, const char* yLabel,
                            const char* realStyle, const char* imagStyle) {
    PlotReal(v, n, title, xLabel, yLabel, realStyle);
    // Hold is set on the axes PlotTimeDate has made current again, so the second plot adds its
    // curve instead of replacing the first. Both passes can use the same variable name because
    // PlotSent clears it after each one. Title and labels are set twice with the same text.
    Run("hold on");
    PlotImag(v, n, title, xLabel, yLabel, imagStyle);
    // Releases hold so that a later plot in this figure starts afresh instead of piling onto these
    // two curves.
    Run("hold off");
}

}  // namespace DSPL
