// The PLAYBACK_ functions of the C interface: opening a raw-frame recording
// in a new playback manager, the replay-complete flag and the two playback
// callbacks.
#include <cmath>
#include <string>

#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/usb/StreamingParameters.h"
#include "devices/common/CalibrationBase.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::GuardedStatus;
using VYX_API::StreamingParameters;

namespace {

// Playback in the family of the Orlin series, whatever instrument recorded the file.
constexpr std::uint32_t kPlaybackFamily = 0;

}  // namespace

extern "C" {

ReturnStatus PLAYBACK_OpenDiskFile(const wchar_t* fileName, int startPercent, int stopPercent,
                                   double skipTimeBetweenFullAcquisitions, bool loopAtEndOfFile,
                                   bool emulateRealTime) {
  return GuardedStatus("PLAYBACK_OpenDiskFile", [&]() -> ReturnStatus {
    if (startPercent < 0 || startPercent > 99 || startPercent >= stopPercent || stopPercent <= 0 ||
        stopPercent > 100) {
      return cDataManager::kPlaybackBadRange;
    }
    // A skip time that is no number is refused before the manager goes (an
    // infinite one skips the rest of the file, a negative one nothing).
    if (fileName == nullptr || std::isnan(skipTimeBetweenFullAcquisitions)) return VYX_API::errorParameter;
    StreamingParameters params;
    params.mode = StreamingParameters::MODE_PLAYBACK;
    params.fileName = fileName;
    params.startPercent = startPercent;
    params.stopPercent = stopPercent;
    params.skipSeconds = skipTimeBetweenFullAcquisitions;
    params.loop = loopAtEndOfFile;
    params.realTime = emulateRealTime;

    VYX_API::DeleteCurrentManager(true);
    auto* manager = new cDataManager(&params);
    cDataManager::SetCurrent(manager);
    manager->CreateProductObjects(kPlaybackFamily);
    manager->PostConnectSetup(true, true);
    if (VYX_API::CalibrationBase* calibration = manager->GetCalibration()) calibration->SetUseSingleCorrection(true);
    return manager->OpenPlaybackFile();
  });
}

ReturnStatus PLAYBACK_GetReplayComplete(bool* complete) {
  return ConnectedStatus("PLAYBACK_GetReplayComplete", [&](cDataManager& manager) {
    return VYX_API::WriteResult(complete, manager.ReplayComplete());
  });
}

ReturnStatus PLAYBACK_HasReplayCompleted(bool* complete) { return PLAYBACK_GetReplayComplete(complete); }

ReturnStatus PLAYBACK_RegisterPositionCallback(PlaybackPositionCallback callback) {
  return ConnectedStatus("PLAYBACK_RegisterPositionCallback", [&](cDataManager& manager) {
    manager.RegisterPlaybackPositionCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus PLAYBACK_RegisterCompletedCallback(PlaybackCompletedCallback callback) {
  return ConnectedStatus("PLAYBACK_RegisterCompletedCallback", [&](cDataManager& manager) {
    manager.RegisterPlaybackCompletedCallback(callback);
    return VYX_API::noError;
  });
}

}  // extern "C"
