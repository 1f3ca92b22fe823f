#include "Run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "Arguments.h"
#include "Cli.h"
#include "Output.h"

namespace oxcam {
namespace {

const std::map<std::string, OX_LOG_LEVEL> kLogLevels{
    {"trace", OX_LOG_LEVEL_TRACE}, {"debug", OX_LOG_LEVEL_DEBUG},
    {"info", OX_LOG_LEVEL_INFO},   {"warn", OX_LOG_LEVEL_WARN},
    {"error", OX_LOG_LEVEL_ERROR}, {"critical", OX_LOG_LEVEL_CRITICAL},
    {"off", OX_LOG_LEVEL_OFF}};

// A tool run from its build tree finds the project's configuration files
// without an installation.
void UseSourceConfigurationIfPresent() {
#ifdef ORVANESDK_SOURCE_DATA_DIR
  std::error_code error;
  if (!std::getenv("ORVANESDK_CONFIG_PATH") &&
      std::filesystem::is_regular_file(ORVANESDK_SOURCE_DATA_DIR "/OxConfig.conf", error)) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 0);
  }
#endif
}

}  // namespace

int Run(int argc, char** argv) {
  CLI::App app{"oxcam: find, inspect and control cameras through OrvaneSDK", "oxcam"};
  // The SDK has no entry point that tells its version; oxcam says the one
  // it was built with, and the library file it links to.
  app.set_version_flag("--version",
                       "oxcam " ORVANESDK_VERSION " (OrvaneSDK " ORVANESDK_VERSION
                       ", " ORVANESDK_SONAME ")",
                       "Print the version of oxcam and of the SDK it uses, and exit");
  app.require_subcommand(1);
  app.fallthrough();

  std::string board;
  auto* virtualOption =
      app.add_option("--virtual", board,
                     "Use the virtual board: the built-in one, or the board file BOARD")
          ->expected(0, 1)
          ->default_str("default")
          ->type_name("[BOARD]");
  std::string stateFolder;
  app.add_option("--state", stateFolder,
                 "Keep the virtual devices' state (controls, registers) in DIR across runs")
      ->type_name("DIR");
  std::string logLevel = "warn";
  auto* logLevelOption = app.add_option("--log-level", logLevel,
                                        "Library messages to show (off by default with --json)")
                             ->check(CLI::IsMember(kLogLevels))
                             ->capture_default_str();
  bool json = false;
  app.add_flag("--json", json,
               "Print one JSON document instead of text, on every command that prints data");

  AddDeviceCommands(app);
  AddControlCommands(app);
  AddCaptureCommand(app);
  AddHeaderCommand(app);
  AddMakerCommands(app);
  AddSensorCommands(app);
  AddProfileCommands(app);
  AddModuleCommands(app);
  AddFx20Commands(app);
  AddUsbFirmwareCommands(app);
  AddMediaCommand(app);
  AddRoutesCommands(app);

  // The environment must be in place before the first library call.
  app.parse_complete_callback([&] {
    if (virtualOption->count() > 0) setenv("ORVANESDK_VIRTUAL_BOARD", board.c_str(), 1);
    if (!stateFolder.empty()) setenv("ORVANESDK_VIRTUAL_STATE", stateFolder.c_str(), 1);
    UseSourceConfigurationIfPresent();
    SetJsonOutput(json);
    if (json && logLevelOption->count() == 0) logLevel = "off";
    SetLibraryLogLevel(kLogLevels.at(logLevel));
  });

  // Every message of a command line that does not parse starts as oxcam's
  // own messages do.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("oxcam: ") + error.what() + "\nRun with --help for more information.\n";
  });

  try {
    std::vector<std::string> arguments = ReadArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    if (app.get_subcommands().empty() && !app.remaining().empty()) {
      std::fprintf(stderr, "oxcam: unknown command '%s'\nRun with --help for more information.\n",
                   app.remaining().front().c_str());
      return kUsage;
    }
    // Help is a success and data; every other parse error is a usage error.
    std::ostringstream help;
    const int status = app.exit(error, help, std::cerr);
    std::fputs(help.str().c_str(), DataStream());
    return status == 0 ? kSuccess : kUsage;
  } catch (const CommandError& error) {
    std::fprintf(stderr, "oxcam: %s\n", error.message.c_str());
    return error.code;
  }
  return kSuccess;
}

}  // namespace oxcam
