#pragma once
// MLAccess: the MATLAB debug bridge.  Engineering code paths hand vectors to
// a running MATLAB instance, run commands there, read variables back and
// draw quick plots; everything goes through one CMatlabEngine.
//
// Construction connects to the automation server; when it is missing or
// not answering (always on this platform, whose default connector reports
// it missing) the constructor throws DSPLException 3 "MATLAB access error"
// and the caller skips its debug output.  Every later server failure is
// silent: Send still returns the element count, commands and plots report
// nothing, getters return empty data and 0.
//
// Texts from callers never change a command: the label is escaped for
// MATLAB's text interpreter ("\" doubled, "_" after "\") and, like titles,
// axis labels and line styles, has every "'" doubled and every control
// character replaced by a space before it is placed in a quoted text.
// Variable names must be MATLAB identifiers (a letter, then letters, digits
// and "_", at most 63 characters); an operation given another name sends
// nothing (Send and Get return 0, ClearVar sends no command) — except that
// ClearVar of a null or empty name sends "clear " and so clears the whole
// workspace.  Say and FigureSay run the caller's command text as it is.
//
// A bridge and its engine belong to the thread that created them.  Not
// copyable (it owns its engine).
#include <ctime>
#include <memory>
#include <string>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/utils/CMatlabEngine.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace DSPL {

class SIGCORE_EXPORT MLAccess {
public:
    // Longest escaped label kept (longer labels are cut before the escape
    // that would not fit).
    static constexpr int kLabelChars = 100;
    // Longest title text used (longer ones are cut).
    static constexpr int kTitleChars = 99;
    // Longest command that Say sends; a longer one is not sent at all, since
    // a cut command could do something else.
    static constexpr int kCommandChars = 1011;
    // Longest variable name the server accepts.
    static constexpr int kNameChars = 63;

    // label: shown at the bottom left of every plot (null: none).  The first
    // form uses this platform's connector.  Throws DSPLException 3 when the
    // server cannot be used, 11001 when the engine cannot be allocated.
    explicit MLAccess(const char* label);
    MLAccess(const char* label, MatlabServerConnector& connector);
    MLAccess(const MLAccess&) = delete;
    MLAccess& operator=(const MLAccess&) = delete;
    // Releases the engine; the server keeps running.
    virtual ~MLAccess();

    // The command window: shown or hidden (written only when it differs).
    void ShowConsole();
    void HideConsole();

    // Formats a command (printf rules) and runs it.
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "figure(n);" when n > 0, then (FigureSay) the command or (FigureClf) "clf".
    void Figure(int n);
    void FigureSay(int n, const char* command);
    void FigureClf(int n);
    // The axis limits (x min, x max, y min, y max) of figure n.
    void FigureAxis(int n, double xMin, double xMax, double yMin, double yMax);
    void FigureAxis(int n, const double limits[4]);
    void ClearVar(const char* name);

    // ---- variables out: 1 x 1 and 1 x n; return the element count --------------
    int Send(const char* name, float value);
    int Send(const char* name, double value);
    int Send(const char* name, int value);
    int Send(const char* name, Cplx32 value);
    int Send(const char* name, Cplx64 value);
    int Send(const char* name, const VecReal32& v);
    int Send(const char* name, const VecReal64& v);
    int Send(const char* name, const VecCplx32& v);
    int Send(const char* name, const VecCplx64& v);
    int Send(const char* name, const VecInt32& v);
    // n elements of a (null or a negative n: nothing sent, 0).
    int Send(const char* name, const float* a, int n);
    int Send(const char* name, const double* a, int n);
    int Send(const char* name, const int* a, int n);
    int Send(const char* name, const Cplx32* a, int n);
    int Send(const char* name, const Cplx64* a, int n);
    // A character array; returns the text's length.
    int Send(const char* name, const char* text);

    // ---- variables in: every element in the server's storage order (column
    // by column); return the element count, 0 and an empty vector when the
    // variable cannot be read or is empty ---------------------------------------
    int Get(const char* name, VecReal32& v);
    int Get(const char* name, VecReal64& v);
    int Get(const char* name, VecCplx32& v);
    int Get(const char* name, VecCplx64& v);
    // Read as double, then truncated and saturated.
    int Get(const char* name, VecInt32& v);
    // The first element (0 when none); 1 when found, else 0.
    int Get(const char* name, double& value);
    int Get(const char* name, float& value);
    int Get(const char* name, int& value);
    int Get(const char* name, Cplx32& value);
    int Get(const char* name, Cplx64& value);
    // Real and imaginary parts (zeros for real data).
    int Get(const char* name, VecReal32& re, VecReal32& im);
    int Get(const char* name, VecReal64& re, VecReal64& im);
    // A character array into text (capacity bytes, NUL included; cut to fit;
    // nothing written when text is null); returns the text's full length, 0
    // and an empty text when the server call fails.
    int Get(const char* name, char* text, int capacity);

    // ---- plots in figure n (n > 0 selects it; 0: the current one) --------------
    // title null: "Figure <n>: n=<count>"; labels null: "x-axis", "y-axis";
    // style null: "-".
    void Plot(const VecReal32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const VecReal64& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const VecInt32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    // Imaginary against real parts.
    void Plot(const VecCplx32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const VecCplx64& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    // y against x (vectors of different lengths: nothing plotted).
    void Plot(const VecReal32& x, const VecReal32& y, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const VecReal64& x, const VecReal64& y, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const VecInt32& x, const VecInt32& y, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    // count elements of caller arrays (null or a negative count: nothing plotted).
    void Plot(const float* a, int count, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const double* a, int count, int n, const char* title = nullptr, const char* xLabel = nullptr,
              const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const float* x, const float* y, int count, int n, const char* title = nullptr,
              const char* xLabel = nullptr, const char* yLabel = nullptr, const char* style = nullptr);
    void Plot(const double* x, const double* y, int count, int n, const char* title = nullptr,
              const char* xLabel = nullptr, const char* yLabel = nullptr, const char* style = nullptr);
    // The real or imaginary parts as a real vector; both, with "hold on"
    // between them.
    void PlotReal(const VecCplx32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
                  const char* yLabel = nullptr, const char* style = nullptr);
    void PlotImag(const VecCplx32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
                  const char* yLabel = nullptr, const char* style = nullptr);
    void PlotRealImag(const VecCplx32& v, int n, const char* title = nullptr, const char* xLabel = nullptr,
                      const char* yLabel = nullptr, const char* realStyle = nullptr,
                      const char* imagStyle = nullptr);

protected:
    // The local time of the plots' time stamps.
    virtual std::tm MLGetCurrentTime() const;

private:
    // The pair as the 2 x n variable name = [a; b] (through "x99temp");
    // returns n, or 0 with nothing sent when the lengths differ.
    int Send(const char* name, const VecReal32& a, const VecReal32& b);
    int Send(const char* name, const VecReal64& a, const VecReal64& b);
    template <class V>
    int SendPair(const char* name, const V& a, const V& b);
    // n values of a (real: T, complex: C with re and im) as a 1 x n variable.
    template <class T>
    int SendReal(const char* name, const T* a, int n);
    template <class C>
    int SendComplex(const char* name, const C* a, int n);
    // The real (and imaginary) transfer buffer as a 1 x n variable.
    int SendBuffers(const char* name, bool complex);
    // The variable into the transfer buffers; its element count, 0 for none.
    int ReadBuffers(const char* name, bool complex);

    // Plot steps after the variable is sent: figure and double buffering,
    // time stamp and label, the plot command, title and axis labels, clear.
    // plotPattern: the plot command with the variable name twice and the
    // style as its three fields.
    void PlotSent(int n, int count, const char* plotPattern, const char* style, const char* title,
                  const char* xLabel, const char* yLabel);
    template <class V>
    void PlotVector(const V& v, int n, const char* plotPattern, const char* title, const char* xLabel,
                    const char* yLabel, const char* style);
    template <class V>
    void PlotPair(const V& x, const V& y, int n, const char* title, const char* xLabel, const char* yLabel,
                  const char* style);
    void PrePlot(int n);
    void PlotTimeDate(int n);
    void PlotTitle(const char* title, int n, int count);
    void PlotXlabel(const char* label);
    void PlotYlabel(const char* label);
    // The plot variable "f<n>".
    const std::string& PlotName(int n);

    void Run(const std::string& command);

    std::unique_ptr<CMatlabEngine> m_engine;
    MatlabServer::Array m_real;  // transfer buffers, grown as needed
    MatlabServer::Array m_imag;
    std::string m_label;         // escaped
    std::string m_plotName;
    std::string m_timeStamp;
};

}  // namespace DSPL
