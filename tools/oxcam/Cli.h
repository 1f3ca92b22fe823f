// Shared pieces of the oxcam commands: exit codes, the global options and
// how a command names a camera.
#pragma once

#include <orvanesdk/OrvaneSDK.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxcam {

// Exit codes, as the usual camera tools use them.
enum ExitCode : int {
  kSuccess = 0,
  kFailure = 1,
  kNothingToDo = 2,
  kNotFound = 3,
  kUsage = 64,  // a command line that does not parse (EX_USAGE)
};

// A failure that ends the command with `code` after printing `message` on
// standard error.
struct CommandError {
  ExitCode code;
  std::string message;
};

// A number a person typed: decimal, or hexadecimal with 0x. Ends the
// command with "bad WHAT: TEXT" when it is not one, or above `max`.
unsigned long ParseNumber(const std::string& text, unsigned long max, const char* what);

// A camera chosen on the command line and opened for the command.
class OpenCamera {
 public:
  // `selector` is a list index ("2") or a device path ("/dev/video2").
  explicit OpenCamera(const std::string& selector);
  ~OpenCamera();
  OpenCamera(const OpenCamera&) = delete;
  OpenCamera& operator=(const OpenCamera&) = delete;

  const std::shared_ptr<OxCamera>& handle() const { return camera; }
  const std::string& path() const { return devicePath; }

 private:
  std::shared_ptr<OxCamera> camera;
  std::string devicePath;
};

// Whether the SDK serves the camera with the maker's own functions (ISP
// properties, registers, boot data). A maker's product whose family this
// SDK build does not have is served as a generic camera and has none.
bool HasMakerFunctions(const OpenCamera& camera);
// Ends the command, saying why, when the camera has none of them.
void RequireMakerFunctions(const OpenCamera& camera);

// The device path inside a display name "NAME (PATH)".
std::string PathOfDisplayName(const std::string& displayName);

// Adds the required positional "camera" argument to a command.
std::shared_ptr<std::string> AddCameraArgument(CLI::App& command);

// Registers the commands of each group on `app` (the device commands
// register info between list and formats).
void AddDeviceCommands(CLI::App& app);
void AddControlCommands(CLI::App& app);
void AddCaptureCommand(CLI::App& app);
void AddMakerCommands(CLI::App& app);
void AddSensorCommands(CLI::App& app);
void AddHeaderCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddModuleCommands(CLI::App& app);

// Ends the command, saying why, when `path` cannot be read (exit 3 when it
// does not exist).
void RequireReadableFile(const std::string& path);
void AddFx20Commands(CLI::App& app);
void AddUsbFirmwareCommands(CLI::App& app);
void AddMediaCommand(CLI::App& app);
void AddRoutesCommands(CLI::App& app);
void AddProfileCommands(CLI::App& app);

}  // namespace oxcam
