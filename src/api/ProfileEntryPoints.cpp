// Camera profiles of the maker's cameras.
#include <orvanesdk/OxProfiles.h>

#include <utility>

#include "api/MakerKinds.h"
#include "profiles/ProfileConfig.h"
#include "profiles/SensorConfigDecoding.h"

namespace {

// The frame of a maker entry point, then `operation` on the camera's
// profile; a maker's camera of a family without one is not supported.
template <typename Operation>
int WithProfile(const char* entryPoint, const std::shared_ptr<OxCamera>& camera,
                Operation&& operation) {
  return ox::api::WithCameraOfKind<ox::api::MakerKind>(
      entryPoint, camera, [&](OxOrvaneCamera& maker) {
        ProfileConfig* profile = maker.GetProfileConfig();
        if (!profile) {
          OX_ERROR_PLAIN("{}: Cannot Support this Function: {}", maker.Info().deviceName,
                         entryPoint);
          return -1;
        }
        return operation(*profile);
      });
}

}  // namespace

int OxLoadProfileConfig(std::shared_ptr<OxCamera> camera, std::string text) {
  return WithProfile(__func__, camera,
                     [&](ProfileConfig& p) { return p.LoadProfileConfig(std::move(text)); });
}

int OxActivateProfileStreaming(std::shared_ptr<OxCamera> camera) {
  return WithProfile(__func__, camera,
                     [](ProfileConfig& p) { return p.ActivateProfileStreaming(); });
}

int OxActivateProfileImageProcessing(std::shared_ptr<OxCamera> camera) {
  return WithProfile(__func__, camera,
                     [](ProfileConfig& p) { return p.ActivateProfileImageProcessing(); });
}

int OxDecodeSensorConfig(std::string configPath, std::string jsonPath) {
  return ox::api::Guarded(
      __func__, -1, [&] { return ox::profiles::DecodeSensorConfigFile(configPath, jsonPath); });
}
