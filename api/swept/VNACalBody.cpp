/*
 * Builds and empties the calibration body, resetting the temperature and its valid flag together
 * so they agree.
 */
#include "api/swept/VNACalBody.h"

namespace VYX_API {

VNACalBody::VNACalBody() : hwConfig{}, calKit{}, temperature(kNoTemperature), temperatureValid(false) {}

void VNACalBody::Clear() {
  freqs.Del();
  measRe.Del();
  measIm.Del();
  standards.clear();
  temperature = kNoTemperature;
  temperatureValid = false;
}

}  // namespace VYX_API
