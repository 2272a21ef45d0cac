#pragma once
// Kind and board revision of the frequency-converter (MFC) module as one code.

namespace VYX_API {

enum MfcBoardRevision : int {
  MfcBoardRevision_Unknown = -1,  // no module, or a revision field not listed
  Mfc32BoardRevision_RevA = 0,
  Mfc32BoardRevision_RevB = 1,
  Mfc32BoardRevision_RevC = 2,  // the only 32 GHz revision with the mid-engine amplifier filter
  Mfc18BoardRevision_RevA = 10,
  Mfc18BoardRevision_RevB = 11,
};

}  // namespace VYX_API
