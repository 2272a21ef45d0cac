#pragma once
// The client's external corrections: up to three tables of gain versus
// frequency (cables, antennas, external amplifiers or attenuators) and, for
// any set of frequencies, the total external gain in dB (the sum of the
// enabled tables, each interpolated monotonically and extended flat beyond
// its ends).  The device manager owns one (shared with the channel
// correction of the device library), sets the tables from the client thread
// (SetExternalCorrectionTables) and hands it to the channel correction
// before a run; the channel correction asks for gains on its own thread.
//
// Every stored table gets two added end points: one at -1 MHz and one at
// the device manager's maximum centre frequency (or 1 MHz beyond the
// client's last frequency when that lies higher), both with the gain of the
// nearest given point.  Requests that reach below 0 Hz (offsets around a
// centre) are answered from the table mirrored about 0 Hz.
//
// SetTables refuses (302, nothing changed) what the interpolation could not
// use: null descriptors or arrays, counts that do not fit, values that are
// not finite, and frequencies that are not strictly increasing or not above
// -1 MHz; so GetCorrection never fails on stored tables.  SetTables and
// GetCorrection are serialised by the object's own lock (the interpolator
// is not shareable either).
//
// With the engineering switch OPT_VNA_MATLAB each GetCorrection also plots
// every enabled table with its interpolated gains through the MATLAB bridge;
// a bridge that cannot start is logged once and skipped.
#include <mutex>

#include "api/consumers/ExternalCorrectionBase.h"
#include "api/consumers/ExternalCorrectionTable.h"
#include "devices/common/DeviceExport.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace VYX_API {

class DataManagerBase;

class DEVICE_EXPORT ExternalCorrection : public ExternalCorrectionBase {
 public:
  static constexpr int kTableCount = 3;
  static constexpr int kEndPoints = 2;
  static constexpr double kLowerEndHz = -1e6;
  // Upper end without a device manager that tells its maximum centre frequency.
  static constexpr double kDefaultUpperEndHz = 7.5e9;
  // Beyond a last given frequency at or above the upper end, the end point lies this much higher.
  static constexpr double kEndPointStepHz = 1e6;

  // manager: not owned (null: no channel corrections to update, the default
  // upper end); matlab: the connector of the debug plots.
  explicit ExternalCorrection(DataManagerBase* manager,
                              DSPL::MatlabServerConnector& matlab = DSPL::MatlabServerConnector::Default());
  ~ExternalCorrection() override;

  // 0 after replacing the three tables and asking the calibration object to
  // recompute its channel corrections; 302 (nothing changed) for a table
  // SetTables refuses (see the class comment).  A table that is disabled or
  // has no points is disabled (its old points are kept but not used).
  ReturnStatus SetTables(const ExternalCorrectionTable* table1, const ExternalCorrectionTable* table2,
                         const ExternalCorrectionTable* table3) override;
  // GetCorrection of the one frequency; *out set on status 0; 302 for a null out.
  ReturnStatus GetCorrectionAt(double* out, double frequencyHz) override;
  // out resized to the request, zeros plus every enabled table's gain; the
  // mirrored tables when the first requested frequency is below 0 Hz.  0.
  ReturnStatus GetCorrection(DSPL::VecReal64& out, const DSPL::VecReal64& frequenciesHz) override;

  // The stored table `index` (0 .. 2): frequencies in MHz with the end points, gains in dB.
  bool IsTableEnabled(int index) const;
  void GetTable(int index, DSPL::VecReal64& frequenciesMHz, DSPL::VecReal64& gainsDb) const;
  double UpperEndHz() const { return m_upperEndHz; }

 private:
  struct Table {
    DSPL::VecReal64 frequenciesMHz;
    DSPL::VecReal64 gainsDb;
    bool enabled = false;
  };

  // 0 when GetCorrection can use the descriptor (a disabled or empty one
  // included), else 302 with the reason logged.
  static ReturnStatus Check(const ExternalCorrectionTable* table, int number);
  void Store(Table& table, const ExternalCorrectionTable& source) const;
  // The table mirrored about 0 Hz (points at or below 0 Hz stay out of the
  // mirrored half; points below 0 Hz, which would lie on the mirrored side,
  // are left out altogether).
  static void Mirror(const Table& table, DSPL::VecReal64& frequenciesMHz, DSPL::VecReal64& gainsDb);
  void Plot(int number, const DSPL::VecReal64& queryMHz, const DSPL::VecReal64& gainsDb, const Table& table);

  DataManagerBase* m_manager;  // not owned
  DSPL::MatlabServerConnector& m_matlab;
  mutable std::mutex m_lock;  // the tables, the interpolator and the work vectors
  Table m_tables[kTableCount];
  DSPL::CubicHermiteInterpolation m_interpolator;
  double m_lowerEndHz = kLowerEndHz;
  double m_upperEndHz = kDefaultUpperEndHz;
  DSPL::VecReal64 m_query;
  DSPL::VecReal64 m_gains;
  DSPL::VecReal64 m_mirrorFrequencies;
  DSPL::VecReal64 m_mirrorGains;
  bool m_matlabFailureLogged = false;
};

}  // namespace VYX_API
