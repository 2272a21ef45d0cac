/*
 * Turns the client's gain-versus-frequency tables into one external gain in dB for each requested
 * frequency. SetTables checks the three descriptors first, then stores them with added end points
 * and in MHz, and last asks the calibration to recompute its corrections. GetCorrection scales a
 * request to MHz, interpolates it in each enabled table, mirrored about 0 Hz where needed, and
 * adds up the results. Tables, interpolator and work vectors share one mutex that is not
 * recursive, so the recomputation may start only after SetTables has released it.
 */
#include "api/consumers/ExternalCorrection.h"

#include <cmath>
#include <limits>
#include <memory>

#include "api/manager/DataManagerBase.h"
#include "api/manager/DebugPlots.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/utils/MatlabAccess.h"

namespace VYX_API {

namespace {

constexpr double kHzToMHz = 1e-6;

}  // namespace

ExternalCorrection::ExternalCorrection(DataManagerBase* manager, DSPL::MatlabServerConnector& matlab)
    : m_manager(manager), m_matlab(matlab) {
  // The maximum centre frequency is a member of the concrete manager; other
  // managers (and none) leave the default end.
  if (const auto* dm = dynamic_cast<const cDataManager*>(manager)) {
    // A limit that is not finite, or not above the lower end, would put the added end points out
    // of order, so the default stays in that case.
    const double maxCenterHz = dm->Limits().MaxCenterFreq;
    if (std::isfinite(maxCenterHz) && maxCenterHz > m_lowerEndHz) m_upperEndHz = maxCenterHz;
  }
}

ExternalCorrection::~ExternalCorrection() = default;

ReturnStatus ExternalCorrection::Check(const ExternalCorrectionTable* table, int number) {
  const char* reason = nullptr;
  if (table == nullptr) {
    reason = "no table descriptor";
  } else if (table->enabled && table->numPoints > 0) {
    const int n = table->numPoints;
    // Store computes n + 2 as an int, so the two largest int values are refused here.
    if (n > std::numeric_limits<int>::max() - kEndPoints) {
      reason = "too many points";
    } else if (table->frequencies == nullptr || table->gains == nullptr) {
      reason = "no frequency or gain array";
    } else {
      // Starting from the lower end point makes the first given frequency obey the same rule as
      // the others: -1e6 is refused, -999999 is accepted.
      double previous = kLowerEndHz;
      for (int i = 0; i < n && reason == nullptr; ++i) {
        const double f = table->frequencies[i];
        if (!std::isfinite(f) || !std::isfinite(table->gains[i])) {
          reason = "a frequency or gain that is not a finite number";
        } else if (!(f > previous)) {
          reason = i == 0 ? "a first frequency at or below -1 MHz" : "frequencies not strictly increasing";
        }
        previous = f;
      }
    }
  }
  if (reason == nullptr) return noError;
  VYX_USB_LOG(LOG_ERROR, "ERROR: ExternalCorrection::SetTables table %d refused: %s", number, reason);
  return errorParameter;
}

void ExternalCorrection::Store(Table& table, const ExternalCorrectionTable& source) const {
  // Returns before the arrays are touched, since Check lets a disabled or empty table pass even
  // with null arrays.
  if (!source.enabled || source.numPoints <= 0) {
    table.enabled = false;
    return;
  }
  const int n = source.numPoints;
  table.frequenciesMHz.Resize(n + kEndPoints);
  table.gainsDb.Resize(n + kEndPoints);
  double* f = table.frequenciesMHz.GetPtr(0);
  double* g = table.gainsDb.GetPtr(0);
  for (int i = 0; i < n; ++i) {
    f[i + 1] = source.frequencies[i];
    g[i + 1] = source.gains[i];
  }
  const double last = source.frequencies[n - 1];
  f[0] = m_lowerEndHz;
  // With an upper end of 7.5e9 Hz, a last frequency of 6e9 gets its end point at 7.5e9 and a last
  // frequency of 8e9 gets it at 8.001e9, so the points keep increasing.
  f[n + 1] = m_upperEndHz > last ? m_upperEndHz : last + kEndPointStepHz;
  g[0] = source.gains[0];
  g[n + 1] = source.gains[n - 1];
  table.frequenciesMHz.Mul(kHzToMHz);
  table.enabled = true;
}

ReturnStatus ExternalCorrection::SetTables(const ExternalCorrectionTable* table1, const ExternalCorrectionTable* table2,
                                           const ExternalCorrectionTable* table3) {
  const ExternalCorrectionTable* sources[kTableCount] = {table1, table2, table3};
  // No table is stored until all three have passed, so a bad third table leaves the first two as
  // they were. Store relies on this too, as it dereferences its source without a test.
  for (int i = 0; i < kTableCount; ++i) {
    if (Check(sources[i], i + 1) != noError) return errorParameter;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (int i = 0; i < kTableCount; ++i) Store(m_tables[i], *sources[i]);
  }
  // Outside the lock: the recomputation asks this object for its gains.
  if (m_manager != nullptr) {
    if (CalibrationBase* calibration = m_manager->GetCalibration()) calibration->UpdateAllChannelCorrections();
  }
  return noError;
}

ReturnStatus ExternalCorrection::GetCorrectionAt(double* out, double frequencyHz) {
  if (out == nullptr) return errorParameter;
  DSPL::VecReal64 frequencies(1);
  frequencies[0] = frequencyHz;
  DSPL::VecReal64 gains;
  const ReturnStatus status = GetCorrection(gains, frequencies);
  if (status == noError) *out = gains[0];
  return status;
}

// Stored points -1, 100, 200 and 7500 MHz become -7500, -200, -100, 100, 200 and 7500, with the
// gains mirrored alongside.
void ExternalCorrection::Mirror(const Table& table, DSPL::VecReal64& frequenciesMHz, DSPL::VecReal64& gainsDb) {
  // The stored points without the lower end point: given points and the upper end.
  const int stored = table.frequenciesMHz.GetSize();
  const double* f = table.frequenciesMHz.GetPtr(0);
  const double* g = table.gainsDb.GetPtr(0);
  int mirrored = 0, kept = 0;
  for (int i = 1; i < stored; ++i) {
    // A point at exactly 0 Hz is counted only as kept; in both halves it would appear twice and
    // the frequencies would no longer strictly increase.
    if (f[i] > 0.0) ++mirrored;
    if (f[i] >= 0.0) ++kept;
  }
  frequenciesMHz.Resize(mirrored + kept);
  gainsDb.Resize(mirrored + kept);
  int k = 0;
  // Walking down from the highest frequency makes the negated values come out in ascending order.
  for (int i = stored - 1; i >= 1; --i) {
    if (!(f[i] > 0.0)) continue;
    frequenciesMHz[k] = -f[i];
    gainsDb[k++] = g[i];
  }
  for (int i = 1; i < stored; ++i) {
    if (!(f[i] >= 0.0)) continue;
    frequenciesMHz[k] = f[i];
    gainsDb[k++] = g[i];
  }
}

ReturnStatus ExternalCorrection::GetCorrection(DSPL::VecReal64& out, const DSPL::VecReal64& frequenciesHz) {
  std::lock_guard<std::mutex> lock(m_lock);
  const int n = frequenciesHz.GetSize();
  out.Resize(n);
  out.SetZero();
  if (n == 0) return noError;
  m_query.Import(frequenciesHz.GetPtr(0), n);
  m_query.Mul(kHzToMHz);
  // The first frequency decides for the whole request, so an ascending request that starts below 0
  // Hz uses the mirrored tables for its positive frequencies too.
  const bool mirrored = m_query[0] < 0.0;
  for (int i = 0; i < kTableCount; ++i) {
    const Table& table = m_tables[i];
    if (!table.enabled) continue;
    const DSPL::VecReal64* x = &table.frequenciesMHz;
    const DSPL::VecReal64* y = &table.gainsDb;
    if (mirrored) {
      Mirror(table, m_mirrorFrequencies, m_mirrorGains);
      x = &m_mirrorFrequencies;
      y = &m_mirrorGains;
    }
    try {
      m_interpolator.Interpolate(m_gains, *x, *y, m_query);
    } catch (const DSPL::DSPLException& e) {
      // Stored tables are checked, so this would be a fault of the interpolation itself.
      VYX_USB_LOG(LOG_ERROR, "ERROR: ExternalCorrection::GetCorrection table %d: %s", i + 1, e.GetMessage());
      // Drops the sums of the tables already added, so a failed call does not leave a partial gain
      // behind.
      out.SetZero();
      return errorParameter;
    }
    if (VYX_USB_OPTION(OPT_VNA_MATLAB)) Plot(i + 1, m_query, m_gains, table);
    // Gains in dB add up: tables giving 3 dB and -1.5 dB yield 1.5 dB. Without an enabled table
    // the result stays 0 dB.
    for (int k = 0; k < n; ++k) out[k] += m_gains[k];
  }
  return noError;
}

// Runs with m_lock held by GetCorrection, which also guards the flag that limits the failure
// message to one.
void ExternalCorrection::Plot(int number, const DSPL::VecReal64& queryMHz, const DSPL::VecReal64& gainsDb,
                              const Table& table) {
  std::unique_ptr<DSPL::MLAccess> matlab =
      OpenDebugPlots(m_matlab, m_matlabFailureLogged, "ExternalCorrection: no MATLAB plots of the correction tables");
  if (!matlab) return;
  matlab->Send("outFreq", queryMHz);
  matlab->Send("interpMag", gainsDb);
  matlab->Send("tableFreq", table.frequenciesMHz);
  matlab->Send("tableMag", table.gainsDb);
  matlab->Say("figure(1), subplot(3,1,%d)", number);
  matlab->Say("plot(tableFreq, tableMag, outFreq, interpMag); grid on;");
  matlab->Say("xlabel('Freq (MHz)'); ylabel('Mag (dB)');");
  matlab->Say("title('External Correction ');");
}

bool ExternalCorrection::IsTableEnabled(int index) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return index >= 0 && index < kTableCount && m_tables[index].enabled;
}

void ExternalCorrection::GetTable(int index, DSPL::VecReal64& frequenciesMHz, DSPL::VecReal64& gainsDb) const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (index < 0 || index >= kTableCount) {
    frequenciesMHz.Resize(0);
    gainsDb.Resize(0);
    return;
  }
  // A disabled table still hands out the points it last held; IsTableEnabled tells whether they
  // are in use.
  frequenciesMHz = m_tables[index].frequenciesMHz;
  gainsDb = m_tables[index].gainsDb;
}

}  // namespace VYX_API
