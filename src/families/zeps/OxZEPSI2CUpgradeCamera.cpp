#include "families/zeps/OxZEPSI2CUpgradeCamera.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <utility>

#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace {

// The module driver's private control of the loader line.
constexpr uint32_t kBSLModeControl = 0x982900;
// What a command ended by timeout(1) exits with.
constexpr int kTimeoutExitCode = 124;
constexpr const char* kBusVariable = "I2C_BUS";

// Whether the hook's run ended well; logs how it did not at `site`.
bool HookSucceeded(const OxCallSite& site, const ox::platform::CommandResult& result, int error,
                   const std::string& command) {
  if (!result.started || result.waitStatus == -1) {
    OX_ERROR_AT(site, "BSL hook command failed to execute: {}. command: {}", std::strerror(error),
                command);
    return false;
  }
  const int status = result.waitStatus;
  if (WIFSIGNALED(status)) {
    OX_ERROR_AT(site, "BSL hook command terminated by signal {}. command: {}", WTERMSIG(status),
                command);
    return false;
  }
  if (!WIFEXITED(status)) return true;  // stopped: taken as done
  const int code = WEXITSTATUS(status);
  if (code == kTimeoutExitCode) {
    OX_WARN_AT(site, "BSL hook command exited with timeout code {}. command: {}", code, command);
    return false;
  }
  if (code != 0) {
    OX_ERROR_AT(site, "BSL hook command exited with code {}. command: {}", code, command);
    return false;
  }
  return true;
}

}  // namespace

OxZEPSI2CUpgradeCamera::OxZEPSI2CUpgradeCamera(cameraInfo info, uint8_t address,
                                               const std::string& hookCommand)
    : OxOrvaneMIPICamera(info), bslHookCommand(hookCommand), bslHookBus(info.i2cBus) {
  ispAddress = address;
  bootdataAddress = address;
  defaultFlip = 0;
}

OxZEPSI2CUpgradeCamera::~OxZEPSI2CUpgradeCamera() = default;

void OxZEPSI2CUpgradeCamera::InstallControl(std::shared_ptr<CameraControl> transport) {
  control = std::move(transport);
}

bool OxZEPSI2CUpgradeCamera::SubdevUsable() const {
  return !info.sensorEntity.empty() && control;
}

int OxZEPSI2CUpgradeCamera::GetBSLMode(uint8_t& mode) {
  mode = 0;
  v4l2_control request{kBSLModeControl, 0};
  if (SubdevUsable() && control->GetV4L2Control(&request) >= 0) {
    mode = static_cast<uint8_t>(request.value & 0xFF);
  }
  return 0;
}

int OxZEPSI2CUpgradeCamera::SetBSLMode(uint8_t mode) {
  if (SubdevUsable()) {
    v4l2_control request{kBSLModeControl, mode};
    if (control->SetV4L2Control(&request) >= 0) return 0;
    OX_WARN("Failed to set BSL mode via subdev, fallback to hook.");
  }
  if (mode == 1 && !bslHookCommand.empty()) RunBSLHookCommand();
  return 0;
}

void OxZEPSI2CUpgradeCamera::RunBSLHookCommand() {
  // The command line is the caller's own and goes to the shell as given;
  // the bus reaches it through the environment, never spliced into it.
  setenv(kBusVariable, std::to_string(bslHookBus).c_str(), 1);
  const ox::platform::CommandResult result = ox::platform::Current().RunCommand(bslHookCommand);
  const int error = errno;
  unsetenv(kBusVariable);
  if (!HookSucceeded(OX_CALL_SITE, result, error, bslHookCommand)) {
    OX_WARN("BSL hook command failed, continue and rely on subsequent ping to verify BSL state.");
  }
}
